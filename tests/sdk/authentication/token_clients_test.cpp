/*
 * Tests the IAM token client against a loopback service that records each request and replies with
 * a set status and body. Checked are the exact form, headers and path of each call, the decoding
 * of success bodies, and how refusals map to typed errors. The fixture renders messages as
 * catalogue id followed by JSON data, so expected texts show a template and then its arguments.
 * Tests outside the fixture cover the default config, how token request values combine, and which
 * errors count as a refusal of the refresh token.
 */
#include <gtest/gtest.h>

#include "http/unexpected_answer.hpp"

#include <cstdlib>
#include <mutex>

#include "sdk/authentication/token_service_fixture.hpp"
#include "sdk/authentication/iam/iam.hpp"
#include "sdk/authentication/token_errors.hpp"
#include "sdk/i18n/i18n.hpp"
#include "sdk/rest/error_response.hpp"

namespace monitoring::sdk::authentication {
namespace {

TEST_F(TokenServiceTest, IamRefreshSendsTheExactGrantAndDecodesTheToken) {
  answer(200, R"({"access_token":"new-at","refresh_token":"new-rt","token_type":"Bearer","scope":"ibm",
                  "expiration":1700000000,"ims_user_id":42})");
  // GetToken posts the refresh grant as a form; the answer's fields map one to one, with
  // expiration becoming Expiry in Unix seconds and ims_user_id becoming IMSUserID.
  auto token = iamClient()->GetToken(iam::RefreshTokenRequest("old-rt"));
  ASSERT_TRUE(token) << token.error().message;
  EXPECT_EQ(token->AccessToken, "new-at");
  EXPECT_EQ(token->RefreshToken, "new-rt");
  EXPECT_EQ(token->TokenType, "Bearer");
  EXPECT_EQ(token->Expiry.unixSeconds, 1700000000);
  EXPECT_EQ(token->IMSUserID, 42);

  // The handler writes the recorded fields under mutex_, so reading them takes the lock too.
  std::lock_guard lock(mutex_);
  EXPECT_EQ(method_, "POST");
  EXPECT_EQ(path_, "/identity/token");
  // Parameter order is fixed: grant type, refresh token, then response type cloud_iam.
  EXPECT_EQ(body_, "grant_type=refresh_token&refresh_token=old-rt&response_type=cloud_iam");
  // Client credentials go as Basic auth of id qv and the built-in secret, encoded with the
  // fixture's own base64.
  EXPECT_EQ(authorization_, "Basic " + base64("qv:" + iam::DefaultConfig("").ClientSecret));
  EXPECT_EQ(accept_, "application/json");
  EXPECT_EQ(contentType_, "application/x-www-form-urlencoded");
}

TEST_F(TokenServiceTest, IamUaaResponseTypeAddsTheUaaClientInsteadOfCloudIam) {
  answer(200, R"({"access_token":"a"})");
  // The option sets the response type to uaa, and the body then also carries the uaa client id cf
  // and an empty uaa secret.
  auto request = iam::RefreshTokenRequest("rt", {[](TokenRequest& r) { r.SetResponseType({{"uaa"}}); }});
  ASSERT_TRUE(iamClient()->GetToken(request));
  std::lock_guard lock(mutex_);
  EXPECT_EQ(body_, "grant_type=refresh_token&refresh_token=rt&response_type=uaa&uaa_client_id=cf&uaa_client_secret=");
}

TEST_F(TokenServiceTest, IamRefusalsBecomeTypedErrors) {
  struct Case {
    const char* name;
    int status;
    std::string body;
    ErrorKind kind;
    std::string text;
  };
  // Server errors render this template followed by code, message and status as JSON.
  const std::string serverText =
      "Remote server error. Status code: {{.StatusCode}}, error code: {{.ErrorCode}}, message: {{.Message}}";
  // Mapping goes by errorCode: QVNIM0400E takes code and message from requirements, QVNIM0407E
  // prefers non-empty errorDetails, QVNIM0408E keeps only errorMessage, and other codes are server
  // errors with the status. Codes compare case-sensitively, and a body that is not JSON or lacks
  // errorCode keeps the REST client's HTTP status error.
  const Case cases[] = {
      {"external authentication uses the requirements", 400,
       R"({"errorCode":"QVNIM0400E","errorMessage":"m","requirements":{"code":"BXNIM0514E","error":"need mfa"}})",
       ErrorKind::ExternalAuthentication,
       "External authentication failed. Error code: {{.ErrorCode}}, message: {{.Message}}"
       R"({"ErrorCode":"BXNIM0514E","Message":"need mfa"})"},
      {"invalid token prefers the details", 400,
       R"({"errorCode":"QVNIM0407E","errorMessage":"plain","errorDetails":"detailed"})", ErrorKind::InvalidToken,
       "Invalid token: detailed"},
      {"expired refresh token is its message alone", 400,
       R"({"errorCode":"QVNIM0408E","errorMessage":"expired","errorDetails":""})", ErrorKind::RefreshTokenExpired,
       "expired"},
      {"other codes are server errors with the status", 503, R"({"errorCode":"QVNIM9999E","errorMessage":"down"})",
       ErrorKind::ServerError, serverText + R"({"ErrorCode":"QVNIM9999E","Message":"down","StatusCode":503})"},
      {"codes compare case-sensitively", 400, R"({"errorCode":"qvnim0408e","errorMessage":"x"})",
       ErrorKind::ServerError, serverText + R"({"ErrorCode":"qvnim0408e","Message":"x","StatusCode":400})"},
      {"a body that is not JSON stays the REST error", 502, "<html>bad gateway</html>", ErrorKind::HttpStatus,
       "Error response from server. Status code: 502; message: <html>bad gateway</html>"},
      {"a document without a code stays the REST error", 400, R"({"errorMessage":"x"})", ErrorKind::HttpStatus,
       R"(Error response from server. Status code: 400; message: {"errorMessage":"x"})"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case sets the answer before its call, since the fixture keeps replying with the last
    // one set.
    answer(c.status, c.body);
    auto token = iamClient()->GetToken(iam::RefreshTokenRequest("rt"));
    ASSERT_FALSE(token);
    EXPECT_EQ(token.error().kind, c.kind);
    EXPECT_EQ(token.error().message, c.text);
  }
}

TEST_F(TokenServiceTest, IamSuccessBodyOfTheWrongShapeFailsToDecode) {
  // A float or string expiration, a non-string access token, an array and an empty body must each
  // fail as a Decode error.
  const char* bodies[] = {R"({"access_token":"a","expiration":1.5})", R"({"access_token":"a","expiration":"1"})",
                          R"({"access_token":7})", R"([1,2])", ""};
  for (const char* body : bodies) {
    SCOPED_TRACE(body);
    answer(200, body);
    auto token = iamClient()->GetToken(iam::RefreshTokenRequest("rt"));
    ASSERT_FALSE(token);
    EXPECT_EQ(token.error().kind, ErrorKind::Decode);
    // Reported as an answer that could not be read, with who answered what.
    const auto* unexpected = http::AsUnexpectedAnswer(token.error());
    ASSERT_NE(unexpected, nullptr) << token.error().message;
    EXPECT_EQ(unexpected->status, 200);
    EXPECT_EQ(unexpected->contentType, "application/json");
    // The loopback port varies, so only the address part of host is fixed.
    EXPECT_TRUE(unexpected->host.starts_with("127.0.0.1:")) << unexpected->host;
  }
}

TEST_F(TokenServiceTest, IamOtherCalls) {
  // InitiateIMSPhoneFactor returns authenticationToken from the answer; with no response type set,
  // the form sends response_type empty.
  answer(200, R"({"authenticationToken":"otp-123"})");
  auto otp = iamClient()->InitiateIMSPhoneFactor(NewTokenRequest("password"));
  ASSERT_TRUE(otp) << otp.error().message;
  EXPECT_EQ(*otp, "otp-123");
  {
    // Scoped so the lock is released before the next answer call, which takes mutex_ too;
    // std::mutex is not recursive.
    std::lock_guard lock(mutex_);
    EXPECT_EQ(path_, "/identity/initiate_ims_2fa");
    EXPECT_EQ(body_, "grant_type=password&response_type=");
  }
  // GetEndpoint is a GET of the openid configuration with no Authorization header; its three URLs
  // map to AuthURL, TokenURL and PasscodeURL.
  answer(200, R"({"authorization_endpoint":"https://a","token_endpoint":"https://t","passcode_endpoint":"https://p"})");
  auto endpoint = iamClient()->GetEndpoint();
  ASSERT_TRUE(endpoint) << endpoint.error().message;
  EXPECT_EQ(endpoint->AuthURL, "https://a");
  EXPECT_EQ(endpoint->TokenURL, "https://t");
  EXPECT_EQ(endpoint->PasscodeURL, "https://p");
  std::lock_guard lock(mutex_);
  EXPECT_EQ(method_, "GET");
  EXPECT_EQ(path_, "/identity/.well-known/openid-configuration");
  EXPECT_EQ(authorization_, "");
}

TEST(IamDefaultConfig, HoldsTheBuiltInClientAndTheTokenEndpoint) {
  auto config = iam::DefaultConfig("https://iam");
  // Only the secret's length is checked.
  EXPECT_EQ(config.ClientSecret.size(), 2u);
  EXPECT_EQ(config.ClientID, "qv");
  EXPECT_EQ(config.tokenEndpoint(), "https://iam/identity/token");
  // With TokenEndpoint cleared, tokenEndpoint() must still give the base URL plus /identity/token.
  config.TokenEndpoint.clear();
  EXPECT_EQ(config.tokenEndpoint(), "https://iam/identity/token");
}

TEST(TokenRequestValues, ParametersWinOverGrantAndResponseType) {
  auto request = NewTokenRequest("password");
  // grant_type set as a parameter replaces the one from NewTokenRequest, and the response types
  // join with a comma into one value, e.g. cloud_iam,uaa.
  request.SetResponseType({{"cloud_iam"}, {"uaa"}}).SetTokenParam("grant_type", "other").SetTokenParam("user", "u");
  rest::Values values;
  request.SetValue(values);
  EXPECT_EQ(values, (rest::Values{{"grant_type", {"other"}}, {"response_type", {"cloud_iam,uaa"}}, {"user", {"u"}}}));
}

// Only a refusal of the refresh token itself spends the stored login; other
// refusals (the client, the request) and failing to get an answer do not.
TEST(TokenRefusal, RefusalsAreToldFromFailures) {
  struct Case {
    const char* name;
    Error error;
    bool refusal;
  };
  // A refusal is an invalid or expired refresh-token error, or an OAuth invalid_grant body at any
  // status; typed server errors, external authentication, other HTTP bodies, time-outs and decode
  // failures are not.
  const Case cases[] = {
      {"unknown refresh token", NewInvalidTokenError("x"), true},
      {"expired refresh token", NewRefreshTokenExpiryError("x"), true},
      {"server error 400", NewServerError(400, "QVNIM0415E", "bad"), false},
      {"server error 503", NewServerError(503, "QVNIM0500E", "down"), false},
      {"wrong client secret", NewServerError(401, "QVNIM0309E", "Client secret does not match"), false},
      {"external authentication", NewExternalAuthenticationError("MFA", "needs a second factor"), false},
      {"plain 401", rest::NewErrorResponseError({401, ""}), false},
      {"400 about a missing property", rest::NewErrorResponseError({400, R"({"message":"missing apikey"})"}), false},
      {"OAuth invalid_grant", rest::NewErrorResponseError({500, R"({"error":"invalid_grant"})"}), true},
      {"OAuth invalid_grant 400", rest::NewErrorResponseError({400, R"({"error":"invalid_grant"})"}), true},
      {"503 page", rest::NewErrorResponseError({503, "<html>down</html>"}), false},
      {"time-out", Error("timed out", ErrorKind::Timeout), false},
      {"unreadable answer", Error("not JSON", ErrorKind::Decode), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(IsRefusal(c.error), c.refusal);
  }
}

}  // namespace
}  // namespace monitoring::sdk::authentication
