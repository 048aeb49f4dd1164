/*
 * Exercises the sandbox token endpoint and bearer checks: the API-key grant and the claims in its
 * token, the refresh grant with its error codes, refusal of missing, expired and tampered tokens
 * by every service, and the optional client secret. Expired tokens come from the admin tokens
 * route with negative lifetimes, while a login gives a current one.
 */
#include <gtest/gtest.h>

#include "sandbox_fixture.hpp"
#include "server/crypto_text.hpp"

namespace monitoring::sandbox {
namespace {

class TokensTest : public SandboxFixture {
 protected:
  void SetUp() override { Start(); }
};

TEST_F(TokensTest, ApiKeyGrantIssuesASignedTokenWithTheSessionClaims) {
  auto answer = Login();
  EXPECT_EQ(answer["token_type"], "Bearer");
  EXPECT_TRUE(answer["expiration"].is_number_integer());
  std::string token = answer["access_token"];
  auto first = token.find('.');
  // The claims are the middle of the three dot-separated parts, taken between the first and last
  // dot and decoded from base64url.
  auto claims = nlohmann::json::parse(*Base64UrlDecode(token.substr(first + 1, token.rfind('.') - first - 1)));
  // The claims are those of the demo account: its iam_id, the email given as both email and sub,
  // and the account's bss id.
  EXPECT_EQ(claims["iam_id"], "CorvanID-270000DEMO");
  EXPECT_EQ(claims["email"], "demo@sandbox.example");
  EXPECT_EQ(claims["sub"], "demo@sandbox.example");
  EXPECT_EQ(claims["account"]["bss"], "5c2f8a1e4d7b4e0f9a3c6b1d2e8f7a90");
  EXPECT_GT(claims["exp"].get<std::int64_t>(), claims["iat"].get<std::int64_t>());
}

TEST_F(TokensTest, RefreshGrantRenewsAndRefusesUnknownOrExpiredRefreshTokens) {
  // A refresh lifetime of -5 seconds yields a refresh token that is already expired when issued.
  auto expired = Body(Admin("POST", "tokens", {{"refresh_expires_in", -5}}));
  struct Case {
    const char* name;
    std::string form;
    int status;
    std::string code;
  } cases[] = {
      {"valid", "grant_type=refresh_token&response_type=cloud_iam&refresh_token=" +
                    Login()["refresh_token"].get<std::string>(), 200, ""},
      {"unknown", "grant_type=refresh_token&refresh_token=not-a-token", 400, "QVNIM0407E"},
      {"expired", "grant_type=refresh_token&refresh_token=" + expired["refresh_token"].get<std::string>(), 400,
       "QVNIM0408E"},
      {"unknown api key", "grant_type=urn%3Acorvan%3Aparams%3Aoauth%3Agrant-type%3Aapikey&apikey=nope", 400,
       "QVNIM0415E"},
      {"unsupported grant", "grant_type=password&username=a&password=b", 400, "QVNIM0003E"},
  };
  // A successful grant must give a token that search accepts; a refused one answers 400 with the
  // expected errorCode and a non-empty errorMessage.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto res = Grant(c.form);
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, c.status);
    auto body = Body(res);
    if (c.status == 200) {
      EXPECT_EQ(Search(body["access_token"], {{"query", ""}})->status, 200);
    } else {
      EXPECT_EQ(body["errorCode"], c.code);
      EXPECT_FALSE(body.value("errorMessage", "").empty());
    }
  }
}

TEST_F(TokensTest, EveryServiceRefusesMissingExpiredAndForgedBearerTokens) {
  // A negative expires_in gives an access token that is already expired.
  std::string expired = Body(Admin("POST", "tokens", {{"expires_in", -10}}))["access_token"];
  std::string good = AccessToken();
  // forged keeps the header and claims but swaps the signature; unsigned_token declares alg none
  // and leaves the signature part empty.
  std::string forged = good.substr(0, good.rfind('.') + 1) + Base64UrlEncode("not the signature");
  std::string unsigned_token = Base64UrlEncode(R"({"alg":"none"})") + "." +
                               good.substr(good.find('.') + 1, good.rfind('.') - good.find('.') - 1) + ".";
  for (const std::string& token : {std::string(), expired, forged, unsigned_token}) {
    SCOPED_TRACE(token.empty() ? "missing" : token.substr(0, 20));
    httplib::Headers headers;
    if (!token.empty()) headers.emplace("Authorization", "Bearer " + token);
    auto search = Client()->Post("/v3/resources/search", headers, "{}", "application/json");
    auto groups = Client()->Get("/v2/resource_groups", headers);
    auto update = Client()->Patch((std::string("/v2/resource_instances/") + kDevGuid).c_str(), headers,
                                  R"({"parameters":{"default_receiver":true}})", "application/json");
    for (const auto* res : {&search, &groups, &update}) {
      ASSERT_TRUE(*res);
      EXPECT_EQ((*res)->status, 401);
      EXPECT_FALSE(Body(*res)["errors"][0].value("message", "").empty());
    }
    // The alert API needs an instance header and a region host, so the same token is checked there
    // as well; it answers its own error shape, with error set to Unauthorized instead of an errors
    // list.
    headers.emplace("CorvanInstanceID", kProdGuid);
    auto alerts = Client("us-south.localhost")->Get("/api/alerts", headers);
    ASSERT_TRUE(alerts);
    EXPECT_EQ(alerts->status, 401);
    EXPECT_EQ(Body(alerts)["error"], "Unauthorized");
  }
}

TEST_F(TokensTest, ClientSecretIsCheckedOnlyWhenConfigured) {
  std::string form = "grant_type=urn%3Acorvan%3Aparams%3Aoauth%3Agrant-type%3Aapikey&apikey=" + std::string(kDemoKey);
  // With no secret configured, any secret is accepted, even an empty one; the client id is still
  // checked, so cf is refused with 401.
  EXPECT_EQ(Grant(form, "anything")->status, 200);
  EXPECT_EQ(Grant(form, "")->status, 200);
  httplib::Headers wrong_client = {{"Authorization", "Basic " + Base64Encode("cf:")}};
  EXPECT_EQ(Client()->Post("/identity/token", wrong_client, form, "application/x-www-form-urlencoded")->status, 401);

  // A new server starts in a fresh directory and server_ now holds it; with client secret s3 only
  // that secret passes, and the server reports it in Environment().
  server_->Stop();
  SandboxOptions options;
  options.client_secret = "s3";
  Start(options);
  EXPECT_EQ(Grant(form, "xy")->status, 401);
  EXPECT_EQ(Grant(form, "s3")->status, 200);
  auto env = server_->Environment();
  EXPECT_NE(std::find(env.begin(), env.end(), std::pair<std::string, std::string>{"MONITORING_IAM_CLIENT_SECRET", "s3"}),
            env.end());
}

}  // namespace
}  // namespace monitoring::sandbox
