/*
 * Builds the IAM client settings and works out the token URL. DefaultConfig fills a Config with
 * the built-in client identifiers and a TokenEndpoint made from the IAM endpoint. tokenEndpoint
 * falls back to that same path whenever TokenEndpoint is left empty. UAAClientSecret stays empty
 * here.
 */
#include "sdk/authentication/iam/iam.hpp"

namespace monitoring::sdk::authentication::iam {
namespace {
constexpr const char* kBuiltInClientSecret = "bx";
}

std::string Config::tokenEndpoint() const {
  if (!TokenEndpoint.empty()) return TokenEndpoint;
  return IAMEndpoint + "/identity/token";
}

Config DefaultConfig(std::string iamEndpoint) {
  Config config;
  // Built from iamEndpoint before the move below, because a moved-from string has unspecified
  // contents. Swapping these two lines would give a wrong token URL.
  config.TokenEndpoint = iamEndpoint + "/identity/token";
  config.IAMEndpoint = std::move(iamEndpoint);
  config.ClientID = "qv";
  config.ClientSecret = kBuiltInClientSecret;
  config.UAAClientID = "cf";
  return config;
}

std::string APIError::errorMessage() const { return ErrorDetails.empty() ? ErrorMessage : ErrorDetails; }

TokenRequest RefreshTokenRequest(std::string refreshToken, const std::vector<TokenOption>& options) {
  return authentication::RefreshTokenRequest(std::move(refreshToken), options);
}

}  // namespace monitoring::sdk::authentication::iam
