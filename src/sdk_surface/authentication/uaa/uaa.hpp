#pragma once
// The client of a Cloud Foundry UAA server: token grants (the plugin uses
// the refresh grant), the IAM-to-UAA exchange and the disconnect call.
// Refusals become the typed errors of errors.hpp.

#include <memory>
#include <string>
#include <vector>

#include "base/error.hpp"
#include "sdk/authentication/token_request.hpp"
#include "sdk/configuration/time.hpp"
#include "sdk/rest/client.hpp"

namespace monitoring::sdk::authentication::uaa {

struct Config {
  std::string UAAEndpoint;
  std::string ClientID;
  std::string ClientSecret;
};

// The endpoint, client id "cf", empty secret.
Config DefaultConfig(std::string uaaEndpoint);

struct Token {
  std::string AccessToken;
  std::string RefreshToken;
  std::string TokenType;
  configuration::Time Expiry;  // "expires_in", read like a Unix time; unused here
  std::string Scope;
};

struct APIError {
  std::string ErrorCode;    // "error"
  std::string Description;  // "error_description"
};

Result<Token> DecodeToken(const nlohmann::json& value);

class Interface {
 public:
  virtual ~Interface() = default;
  virtual Result<Token> GetToken(const TokenRequest& request) = 0;
  virtual Result<Token> ConnectToIAM(const std::string& iamAccessToken) = 0;
  virtual Status DisconnectIAM(const std::string& uaaToken) = 0;
};

std::unique_ptr<Interface> NewClient(Config config, rest::Client client);

TokenRequest RefreshTokenRequest(std::string refreshToken, const std::vector<TokenOption>& options = {});

}  // namespace monitoring::sdk::authentication::uaa
