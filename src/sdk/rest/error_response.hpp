#pragma once
// The two failures of the REST client that callers tell apart: a refusal by
// the server (ErrorResponse, kind HttpStatus) and a success answer without a
// body where a value was expected (kind EmptyResponseBody).

#include <string>

#include "base/error.hpp"

namespace monitoring::sdk::rest {

// A status outside 200 to 299; Message is the raw response body.
struct ErrorResponse {
  int StatusCode = 0;
  std::string Message;

  std::string Error() const;
};

// Error of kind HttpStatus carrying the ErrorResponse as its payload.
monitoring::Error NewErrorResponseError(ErrorResponse response);
// The ErrorResponse inside an error, or null when it carries none.
const ErrorResponse* AsErrorResponse(const monitoring::Error& error);

// "empty response body"
monitoring::Error ErrEmptyResponseBody();

}  // namespace monitoring::sdk::rest
