#include "sdk/rest/error_response.hpp"

#include <any>

#include "text/go_format.hpp"
#include "text/visible.hpp"

namespace monitoring::sdk::rest {

std::string ErrorResponse::Error() const {
  // Message is the raw body; the text shows it with its control characters made visible.
  return text::Format("Error response from server. Status code: %v; message: %v", StatusCode, text::Visible(Message));
}

monitoring::Error NewErrorResponseError(ErrorResponse response) {
  std::string message = response.Error();
  return monitoring::Error(std::move(message), ErrorKind::HttpStatus, std::move(response));
}

const ErrorResponse* AsErrorResponse(const monitoring::Error& error) {
  return std::any_cast<ErrorResponse>(&error.payload);
}

monitoring::Error ErrEmptyResponseBody() {
  return monitoring::Error("empty response body", ErrorKind::EmptyResponseBody);
}

}  // namespace monitoring::sdk::rest
