#pragma once
// The client of the platform's IAM token service: token grants (the plugin
// uses the refresh grant), the IMS two-factor start and the endpoint
// description. Refusals become the typed errors of errors.hpp.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/error.hpp"
#include "sdk/authentication/token_request.hpp"
#include "sdk/configuration/time.hpp"
#include "sdk/rest/client.hpp"

namespace monitoring::sdk::authentication::iam {

struct Config {
  std::string IAMEndpoint;
  std::string TokenEndpoint;
  std::string ClientID;
  std::string ClientSecret;
  std::string UAAClientID;
  std::string UAAClientSecret;

  // TokenEndpoint when set, else IAMEndpoint + "/identity/token".
  std::string tokenEndpoint() const;
};

// The client id "qv" with the built-in client secret (a run's settings may
// name another: session::RenewalSettings). The secret is never printed or
// logged.
Config DefaultConfig(std::string iamEndpoint);

struct Token {
  std::string AccessToken;
  std::string RefreshToken;
  std::string TokenType;
  std::string Scope;
  configuration::Time Expiry;  // "expiration", whole seconds since the epoch
  std::string UAAToken;
  std::string UAARefreshToken;
  std::int64_t IMSUserID = 0;
  std::string IMSToken;
  // Whether the answer named a refresh_token at all: a service that does not
  // rotate the refresh token leaves it out, and the stored one stays valid.
  bool HasRefreshToken = false;
};

struct Endpoint {
  std::string AuthURL;
  std::string TokenURL;
  std::string PasscodeURL;
};

struct Requirement {
  std::string ErrorCode;     // "code"
  std::string ErrorMessage;  // "error"
};

// The service's error document.
struct APIError {
  std::string ErrorCode;
  std::string ErrorMessage;
  std::string ErrorDetails;
  Requirement Requirements;

  // ErrorDetails when non-empty, else ErrorMessage.
  std::string errorMessage() const;
};

Result<Token> DecodeToken(const nlohmann::json& value);

class Interface {
 public:
  virtual ~Interface() = default;
  virtual Result<Token> GetToken(const TokenRequest& request) = 0;
  virtual Result<std::string> InitiateIMSPhoneFactor(const TokenRequest& request) = 0;
  virtual Result<Endpoint> GetEndpoint() = 0;
};

std::unique_ptr<Interface> NewClient(Config config, rest::Client client);

// The refresh grant; same as authentication::RefreshTokenRequest.
TokenRequest RefreshTokenRequest(std::string refreshToken, const std::vector<TokenOption>& options = {});

}  // namespace monitoring::sdk::authentication::iam
