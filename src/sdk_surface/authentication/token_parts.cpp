// The token clients' parts that only the UAA client and other programs use:
// the refusal of a grant type and the choice of response types. Declared in
// the authentication module.

#include <string>
#include <vector>

#include "sdk/authentication/token_errors.hpp"
#include "sdk/authentication/token_request.hpp"
#include "sdk/i18n/i18n.hpp"
#include "text/visible.hpp"

namespace monitoring::sdk::authentication {

using i18n::T;

Error NewInvalidGrantTypeError(std::string description) {
  std::string text = T("Invalid grant type: ") + text::Visible(description);
  return Error(std::move(text), ErrorKind::InvalidGrantType, InvalidGrantTypeError{std::move(description)});
}

TokenRequest& TokenRequest::SetResponseType(std::vector<ResponseType> types) {
  responseTypes_ = std::move(types);
  return *this;
}

}  // namespace monitoring::sdk::authentication
