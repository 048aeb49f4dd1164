#pragma once
// A token grant shared by the IAM and UAA clients: grant type, form
// parameters and response types.

#include <functional>
#include <string>
#include <vector>

#include "sdk/rest/url_values.hpp"

namespace monitoring::sdk::authentication {

struct GrantType {
  std::string text;
  const std::string& String() const { return text; }
};

struct ResponseType {
  std::string text;
  const std::string& String() const { return text; }
};

class TokenRequest;
using TokenOption = std::function<void(TokenRequest&)>;

class TokenRequest {
 public:
  explicit TokenRequest(authentication::GrantType grantType) : grantType_(std::move(grantType)) {}

  const authentication::GrantType& GrantType() const { return grantType_; }
  const std::vector<ResponseType>& ResponseTypes() const { return responseTypes_; }
  const rest::Values& Params() const { return params_; }

  // Replaces the list of response types.
  // Defined in the SDK surface (sdk_surface/authentication/token_parts.cpp).
  TokenRequest& SetResponseType(std::vector<ResponseType> types);
  // Sets the parameter to this single value.
  TokenRequest& SetTokenParam(const std::string& key, std::string value);
  TokenRequest& WithOption(const TokenOption& option);

  // The form values of the grant: grant_type, response_type (the response
  // types joined with ","), then every parameter, whose last value wins and
  // may replace the first two.
  void SetValue(rest::Values& values) const;

 private:
  authentication::GrantType grantType_;
  rest::Values params_;
  std::vector<ResponseType> responseTypes_;
};

TokenRequest NewTokenRequest(std::string grantType);

// A "refresh_token" grant carrying the refresh token, then each option in order.
TokenRequest RefreshTokenRequest(std::string refreshToken, const std::vector<TokenOption>& options = {});

}  // namespace monitoring::sdk::authentication
