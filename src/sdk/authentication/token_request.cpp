/*
 * Builds token grants and turns them into form values. RefreshTokenRequest makes a refresh_token
 * grant, sets the token as a parameter, then applies each option in order. SetValue writes
 * grant_type and response_type, then the parameters.
 */
#include "sdk/authentication/token_request.hpp"

namespace monitoring::sdk::authentication {

TokenRequest& TokenRequest::SetTokenParam(const std::string& key, std::string value) {
  params_[key] = {std::move(value)};
  return *this;
}

TokenRequest& TokenRequest::WithOption(const TokenOption& option) {
  // An empty std::function option is skipped rather than called, which would throw
  // bad_function_call.
  if (option) option(*this);
  return *this;
}

void TokenRequest::SetValue(rest::Values& values) const {
  values["grant_type"] = {grantType_.text};
  std::string joined;
  for (std::size_t i = 0; i < responseTypes_.size(); ++i) {
    if (i > 0) joined += ',';
    joined += responseTypes_[i].text;
  }
  values["response_type"] = {joined};
  for (const auto& [key, list] : params_) {
    // Only each parameter's last value is sent. A parameter named grant_type or response_type
    // overwrites the value written above.
    if (!list.empty()) values[key] = {list.back()};
  }
}

TokenRequest NewTokenRequest(std::string grantType) { return TokenRequest(GrantType{std::move(grantType)}); }

TokenRequest RefreshTokenRequest(std::string refreshToken, const std::vector<TokenOption>& options) {
  TokenRequest request = NewTokenRequest("refresh_token");
  request.SetTokenParam("refresh_token", std::move(refreshToken));
  for (const auto& option : options) request.WithOption(option);
  return request;
}

}  // namespace monitoring::sdk::authentication
