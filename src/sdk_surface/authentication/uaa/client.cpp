/*
 * Talks to a UAA server through the rest client and hides the concrete class behind Interface,
 * which NewClient returns. GetToken posts the request's fields as a form to /oauth/token with the
 * configured client id and secret as basic authorization. DisconnectIAM posts to
 * /oauth/token/disconnect with the caller's token. ConnectToIAM is GetToken with an "iam_token"
 * grant. Any failed call goes through mapError, which turns a UAA error body into a typed error by
 * its "error" code. A successful answer is turned into a Token by DecodeToken.
 */
#include "sdk/authentication/answer_fields.hpp"
#include "sdk/authentication/token_errors.hpp"
#include "sdk_surface/authentication/uaa/uaa.hpp"

namespace monitoring::sdk::authentication::uaa {
namespace {

// Yields nullopt, so mapError keeps the original failure, when the body doesn't parse, isn't an
// object, a string read fails, or "error" is empty.
std::optional<APIError> parseAPIError(const std::string& body) {
  const auto parsed = ParseBody(body);
  if (!parsed) return std::nullopt;
  const nlohmann::json& doc = *parsed;
  APIError error;
  if (!ExpectObject(doc, "uaa.APIError") || !ReadString(doc, "error", error.ErrorCode) ||
      !ReadString(doc, "error_description", error.Description) || error.ErrorCode.empty()) {
    return std::nullopt;
  }
  return error;
}

// Only error responses with a readable UAA body are rewritten. For example,
// {"error":"invalid_grant","error_description":"bad"} becomes NewInvalidGrantTypeError("bad"), and
// an unlisted code such as "unauthorized" becomes a server error carrying the response's status
// code.
Error mapError(Error failure) {
  const auto* response = rest::AsErrorResponse(failure);
  if (response == nullptr) return failure;
  auto document = parseAPIError(response->Message);
  if (!document) return failure;
  if (document->ErrorCode == "invalid-token") return NewInvalidTokenError(document->Description);
  if (document->ErrorCode == "invalid_grant") return NewInvalidGrantTypeError(document->Description);
  return NewServerError(response->StatusCode, document->ErrorCode, document->Description);
}

class client final : public Interface {
 public:
  client(Config config, rest::Client rest) : config_(std::move(config)), rest_(std::move(rest)) {}

  Result<Token> GetToken(const TokenRequest& request) override {
    rest::Values values;
    request.SetValue(values);
    // A request that named no response types still sends response_type "uaa"; otherwise the values
    // from SetValue stand as they are.
    if (request.ResponseTypes().empty()) values["response_type"] = {"uaa"};
    auto post = rest::PostRequest(config_.UAAEndpoint + "/oauth/token");
    post.Set("Authorization", BasicAuthorization(config_.ClientID, config_.ClientSecret));
    // An empty scope field goes out on every token call, ahead of the request's own fields.
    post.Field("scope", "");
    for (const auto& [key, list] : values) {
      for (const auto& value : list) post.Field(key, value);
    }
    nlohmann::json answer;
    auto response = rest_.Do(post, rest::IntoJson(answer));
    if (!response) return Fail(mapError(std::move(response.error())));
    return DecodeToken(answer);
  }

  Result<Token> ConnectToIAM(const std::string& iamAccessToken) override {
    auto request = NewTokenRequest("iam_token");
    request.SetTokenParam("iam_token", iamAccessToken);
    return GetToken(request);
  }

  // The token is sent as the whole Authorization value, with no scheme added, so the caller
  // supplies any prefix.
  Status DisconnectIAM(const std::string& uaaToken) override {
    auto post = rest::PostRequest(config_.UAAEndpoint + "/oauth/token/disconnect");
    post.Set("Authorization", uaaToken);
    auto response = rest_.Do(post);
    if (!response) return Fail(mapError(std::move(response.error())));
    return {};
  }

 private:
  Config config_;
  rest::Client rest_;
};

}  // namespace

Config DefaultConfig(std::string uaaEndpoint) { return Config{std::move(uaaEndpoint), "cf", ""}; }

// Every read in the braced list runs before the loop starts, so all fields are attempted; the
// error returned is that of the first failing read in list order.
Result<Token> DecodeToken(const nlohmann::json& value) {
  if (auto ok = ExpectObject(value, "uaa.Token"); !ok) return Fail(ok.error());
  Token token;
  for (auto ok : {ReadString(value, "access_token", token.AccessToken),
                  ReadString(value, "refresh_token", token.RefreshToken),
                  ReadString(value, "token_type", token.TokenType), ReadUnixTime(value, "expires_in", token.Expiry),
                  ReadString(value, "scope", token.Scope)}) {
    if (!ok) return Fail(ok.error());
  }
  return token;
}

std::unique_ptr<Interface> NewClient(Config config, rest::Client client) {
  // The elaborated "class client" is needed because the parameter named client hides the class
  // name here.
  return std::make_unique<class client>(std::move(config), std::move(client));
}

TokenRequest RefreshTokenRequest(std::string refreshToken, const std::vector<TokenOption>& options) {
  return authentication::RefreshTokenRequest(std::move(refreshToken), options);
}

}  // namespace monitoring::sdk::authentication::uaa
