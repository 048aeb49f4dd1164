#include <cstdlib>

#include "os/environment.hpp"
#include "sdk/authentication/iam/iam.hpp"

namespace monitoring::sdk::authentication::iam {
namespace {
constexpr const char* kBuiltInClientSecret = "bx";
}

std::string DefaultClientSecret() {
  const char* value = os::Getenv("MONITORING_IAM_CLIENT_SECRET");
  if (value != nullptr && *value != '\0') return value;
  return kBuiltInClientSecret;
}

std::string Config::tokenEndpoint() const {
  if (!TokenEndpoint.empty()) return TokenEndpoint;
  return IAMEndpoint + "/identity/token";
}

Config DefaultConfig(std::string iamEndpoint) {
  Config config;
  config.TokenEndpoint = iamEndpoint + "/identity/token";
  config.IAMEndpoint = std::move(iamEndpoint);
  config.ClientID = "qv";
  config.ClientSecret = DefaultClientSecret();
  config.UAAClientID = "cf";
  return config;
}

std::string APIError::errorMessage() const { return ErrorDetails.empty() ? ErrorMessage : ErrorDetails; }

TokenRequest RefreshTokenRequest(std::string refreshToken, const std::vector<TokenOption>& options) {
  return authentication::RefreshTokenRequest(std::move(refreshToken), options);
}

}  // namespace monitoring::sdk::authentication::iam
