/*
 * Implements the bearer-token authenticator, which sets the Authorization header and rejects an
 * empty token when validated.
 */
#include "core/authenticator.hpp"

#include "text/go_format.hpp"

namespace monitoring::core {

Status BearerTokenAuthenticator::Authenticate(http::Request& request) {
  // Setting replaces any Authorization value already present, so a request authenticated twice
  // still carries one header.
  http::HeaderSet(request.headers, "Authorization", "Bearer " + BearerToken);
  return {};
}

Status BearerTokenAuthenticator::Validate() const {
  if (BearerToken.empty()) {
    return Fail(text::Format("The %s property is required but was not specified.", "BearerToken"),
                ErrorKind::Authentication);
  }
  return {};
}

Result<std::shared_ptr<BearerTokenAuthenticator>> NewBearerTokenAuthenticator(std::string bearerToken) {
  auto authenticator = std::make_shared<BearerTokenAuthenticator>(std::move(bearerToken));
  if (auto valid = authenticator->Validate(); !valid) return Fail(valid.error());
  return authenticator;
}

}  // namespace monitoring::core
