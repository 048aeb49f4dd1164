#include <gtest/gtest.h>

#include <mutex>

#include "http/curl_transport.hpp"
#include "sdk/authentication/token_errors.hpp"
#include "sdk/authentication/token_service_fixture.hpp"
#include "sdk_surface/authentication/uaa/uaa.hpp"

namespace monitoring::sdk::authentication {
namespace {

class UAAClientTest : public TokenServiceTest {
 protected:
  std::unique_ptr<uaa::Interface> uaaClient() {
    return uaa::NewClient(uaa::DefaultConfig(server_.Url()), rest::NewClient(std::make_shared<http::CurlTransport>()));
  }
};

TEST_F(UAAClientTest, UaaRefreshSendsScopeAndUaaResponseType) {
  answer(200, R"({"access_token":"ua","refresh_token":"ur","token_type":"bearer","expires_in":599})");
  auto token = uaaClient()->GetToken(uaa::RefreshTokenRequest("old"));
  ASSERT_TRUE(token) << token.error().message;
  EXPECT_EQ(token->AccessToken, "ua");
  EXPECT_EQ(token->RefreshToken, "ur");
  std::lock_guard lock(mutex_);
  EXPECT_EQ(path_, "/oauth/token");
  EXPECT_EQ(body_, "grant_type=refresh_token&refresh_token=old&response_type=uaa&scope=");
  EXPECT_EQ(authorization_, "Basic " + base64("cf:"));
}

TEST_F(UAAClientTest, UaaRefusalsBecomeTypedErrors) {
  struct Case {
    const char* name;
    std::string body;
    ErrorKind kind;
    std::string text;
  };
  const Case cases[] = {
      {"invalid-token", R"({"error":"invalid-token","error_description":"bad"})", ErrorKind::InvalidToken,
       "Invalid token: bad"},
      {"invalid_grant", R"({"error":"invalid_grant","error_description":"gone"})", ErrorKind::InvalidGrantType,
       "Invalid grant type: gone"},
      {"invalid_token with underscore is a server error", R"({"error":"invalid_token","error_description":"d"})",
       ErrorKind::ServerError,
       "Remote server error. Status code: {{.StatusCode}}, error code: {{.ErrorCode}}, message: {{.Message}}"
       R"({"ErrorCode":"invalid_token","Message":"d","StatusCode":401})"},
      {"no error code stays the REST error", R"({"error_description":"d"})", ErrorKind::HttpStatus,
       R"(Error response from server. Status code: 401; message: {"error_description":"d"})"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    answer(401, c.body);
    auto token = uaaClient()->GetToken(uaa::RefreshTokenRequest("rt"));
    ASSERT_FALSE(token);
    EXPECT_EQ(token.error().kind, c.kind);
    EXPECT_EQ(token.error().message, c.text);
  }
}

TEST_F(UAAClientTest, UaaConnectAndDisconnect) {
  answer(200, R"({"access_token":"ua"})");
  ASSERT_TRUE(uaaClient()->ConnectToIAM("iam-at"));
  {
    std::lock_guard lock(mutex_);
    EXPECT_EQ(body_, "grant_type=iam_token&iam_token=iam-at&response_type=uaa&scope=");
  }
  answer(200, "");
  auto done = uaaClient()->DisconnectIAM("bearer uaa-token");
  ASSERT_TRUE(done) << done.error().message;
  std::lock_guard lock(mutex_);
  EXPECT_EQ(path_, "/oauth/token/disconnect");
  EXPECT_EQ(authorization_, "bearer uaa-token");
  EXPECT_EQ(body_, "");
}

// The disconnect call maps the server's refusals as the token grants do. The
// description and code reach the text made visible: a line break in them
// shows as \n rather than breaking the message.
TEST_F(UAAClientTest, DisconnectRefusalsBecomeTypedErrors) {
  struct Case {
    const char* name;
    int status;
    std::string body;
    ErrorKind kind;
    std::string text;
  };
  const Case cases[] = {
      {"invalid-token", 401, R"({"error":"invalid-token","error_description":"a\nb"})", ErrorKind::InvalidToken,
       "Invalid token: a\\nb"},
      {"invalid_grant", 400, R"({"error":"invalid_grant","error_description":"gone"})", ErrorKind::InvalidGrantType,
       "Invalid grant type: gone"},
      {"another code is a server error", 503, R"({"error":"busy\u001b[2J","error_description":"later"})",
       ErrorKind::ServerError,
       "Remote server error. Status code: {{.StatusCode}}, error code: {{.ErrorCode}}, message: {{.Message}}"
       R"({"ErrorCode":"busy\\x1b[2J","Message":"later","StatusCode":503})"},
      {"no error code stays the REST error", 500, R"({"error_description":"d"})", ErrorKind::HttpStatus,
       R"(Error response from server. Status code: 500; message: {"error_description":"d"})"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    answer(c.status, c.body);
    auto done = uaaClient()->DisconnectIAM("bearer uaa-token");
    ASSERT_FALSE(done);
    EXPECT_EQ(done.error().kind, c.kind);
    EXPECT_EQ(done.error().message, c.text);
  }
}

// A success answer that is not a token is a failure, never an empty token.
TEST_F(UAAClientTest, UaaSuccessBodyOfTheWrongShapeFailsToDecode) {
  struct Case {
    const char* body;
    ErrorKind kind;
  };
  const Case cases[] = {{R"({"access_token":7})", ErrorKind::Decode},
                        {R"({"access_token":"a","expires_in":"600"})", ErrorKind::Decode},
                        {R"({"access_token":"a","expires_in":1.5})", ErrorKind::Decode},
                        {R"([1,2])", ErrorKind::Decode},
                        {R"("token")", ErrorKind::Decode},
                        {"{not json", ErrorKind::Decode},
                        {"", ErrorKind::EmptyResponseBody}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.body);
    answer(200, c.body);
    auto token = uaaClient()->GetToken(uaa::RefreshTokenRequest("rt"));
    ASSERT_FALSE(token) << token->AccessToken;
    EXPECT_EQ(token.error().kind, c.kind) << token.error().message;
    auto connected = uaaClient()->ConnectToIAM("iam-at");
    ASSERT_FALSE(connected);
    EXPECT_EQ(connected.error().kind, c.kind) << connected.error().message;
  }
}

}  // namespace
}  // namespace monitoring::sdk::authentication
