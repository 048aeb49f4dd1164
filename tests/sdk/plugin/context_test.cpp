/*
 * Tests the plugin context built over host configuration files, and the renewal of its host
 * session. The fixture gives each test an empty directory holding the host's config.json and a .cf
 * directory. It builds a context from both paths and an environment of only the given variables,
 * and collects every configuration error so tests can require none. Renewal pairs such a context
 * with an endpoint and a transport and calls RenewHostSession. The tests play the token service
 * with a loopback server or a recording transport, then read the host file back to see what was
 * stored. The last test runs the configuration error handler in a child process.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "http/curl_transport.hpp"
#include "sdk/authentication/iam/iam.hpp"
#include "sdk/plugin/context.hpp"
#include "sdk/repository/read_writer.hpp"
#include "sdk/rest/client.hpp"
#include "sdk/session/token_support.hpp"
#include "support/loopback_server.hpp"
#include "support/map_environment.hpp"

namespace monitoring::sdk::plugin {
namespace {

namespace fs = std::filesystem;

using monitoring::test_support::MapEnvironment;
using Variables = std::map<std::string, std::string, std::less<>>;

class PluginContextTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test name keep concurrent test processes, and tests within one
    // process, from sharing a directory.
    dir_ = fs::temp_directory_path() / ("plugin-context-" + std::to_string(::getpid()) + "-" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Clears anything left by an earlier run with the same process id and test name before the
    // directory is made again.
    fs::remove_all(dir_);
    fs::create_directories(dir_ / ".cf");
  }
  void TearDown() override { fs::remove_all(dir_); }

  // The temporary stream is flushed and closed at the end of the statement, so the file is
  // complete before anything reads it.
  void writeHost(const std::string& json) { std::ofstream(dir_ / "config.json") << json; }
  nlohmann::json readHost() {
    std::ifstream in(dir_ / "config.json");
    return nlohmann::json::parse(in);
  }
  // The context over the host files of the test, answering from the
  // environment `variables` (and nothing else).
  std::unique_ptr<PluginContext> context(Variables variables = {}) {
    // The first path lies under .cf, and the second is the host file that writeHost fills. Each
    // configuration error is kept in errors_ rather than ending the test.
    auto repository = configuration::NewCoreConfigFromPath((dir_ / ".cf" / "config.json").string(),
                                                           (dir_ / "config.json").string(),
                                                           [this](const Error& e) { errors_.push_back(e.message); });
    return createPluginContext(std::move(repository), MapEnvironment(std::move(variables)));
  }

  // A run's renewal of the context's host session, as its session check
  // makes it: at the endpoint of the run's settings (IAM_ENDPOINT), else the
  // host's, on the transport the run hands it.
  class Renewal {
   public:
    // The transport starts as the curl one. A test that must send nothing swaps it with
    // UseTransport before renewing.
    Renewal(std::unique_ptr<PluginContext> context, std::string endpoint)
        : context_(std::move(context)), transport_(std::make_shared<http::CurlTransport>()) {
      settings_.Endpoint = std::move(endpoint);
    }
    void UseTransport(std::shared_ptr<http::Transport> transport) { transport_ = std::move(transport); }
    Result<session::RenewedToken> RefreshIAMToken() {
      // Each call renews the session of the same context, so IAMToken and IAMRefreshToken
      // afterwards show what the renewal stored in it.
      return session::RenewHostSession(context_->Session(), settings_, transport_);
    }
    std::string IAMToken() { return context_->Session().IAMToken(); }
    std::string IAMRefreshToken() { return context_->Session().IAMRefreshToken(); }

   private:
    std::unique_ptr<PluginContext> context_;
    session::RenewalSettings settings_;
    std::shared_ptr<http::Transport> transport_;
  };
  std::unique_ptr<Renewal> renewal(std::string endpoint = "") {
    return std::make_unique<Renewal>(context(), std::move(endpoint));
  }

  fs::path dir_;
  std::vector<std::string> errors_;
};

// The colour variables override the host's colour; the host session keeps
// the host file's values whatever the environment says (the trace variable
// is the run's settings reader's to read).
TEST_F(PluginContextTest, EnvironmentOverridesColorButNotTheHostSession) {
  // The host's Trace must survive every case below, including the one that sets both trace
  // variables.
  writeHost(R"({"ColorEnabled":"true","Trace":"host-trace"})");
  struct Case {
    const char* name;
    Variables environment;
    std::string wantColor;
  };
  // The first colour variable is read before the second, and an empty value counts as unset. So
  // the second variable, and then the host key, decides.
  const Case cases[] = {
      {"first name wins", {{"CORVANCLOUD_COLOR", "false"}, {"NIMBREL_COLOR", "true"}}, "false"},
      {"empty first name falls through", {{"CORVANCLOUD_COLOR", ""}, {"NIMBREL_COLOR", "true"}}, "true"},
      {"both unset uses the host key", {}, "true"},
      {"a trace variable", {{"CORVANCLOUD_TRACE", "true"}, {"NIMBREL_TRACE", "/tmp/t"}}, "true"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto ctx = context(c.environment);
    EXPECT_EQ(ctx->ColorEnabled(), c.wantColor);
    EXPECT_EQ(ctx->Session().Trace(), "host-trace");
  }
  // None of the host files written here may raise a configuration error.
  EXPECT_TRUE(errors_.empty());
}

TEST_F(PluginContextTest, RefreshWithoutEndpointSendsNothing) {
  // Neither the run's settings nor the host file name an endpoint.
  writeHost(R"({"IAMEndpoint":"","IAMToken":"Bearer old"})");
  auto ctx = renewal("");
  auto renewed = ctx->RefreshIAMToken();
  ASSERT_FALSE(renewed);
  EXPECT_EQ(renewed.error().message, "IAM endpoint is not set");
  // The failed renewal leaves the session's token as it was.
  EXPECT_EQ(ctx->IAMToken(), "Bearer old");
}

// An unsigned JSON web token whose "exp" lies an hour ahead.
std::string freshToken() {
  using session::testing::Base64URL;
  // The header names alg none, the payload carries exp in seconds since the epoch, and the third
  // part is the literal sig. The three parts are joined with dots in the JSON web token shape.
  return Base64URL(R"({"alg":"none"})") + "." +
         Base64URL(R"({"exp":)" + std::to_string(std::time(nullptr) + 3600) + "}") + ".sig";
}

TEST_F(PluginContextTest, RefreshStoresTheNewTokensAndKeepsEveryOtherKey) {
  monitoring::testing::LoopbackServer server;
  std::string seenBody;
  std::mutex mutex;
  const std::string newToken = freshToken();
  // The handler runs on the server's thread, so the body it saw is written under the mutex and
  // read under it again after the renewal returns.
  server.Server().Post("/identity/token", [&](const httplib::Request& req, httplib::Response& res) {
    std::lock_guard lock(mutex);
    seenBody = req.body;
    res.set_content(nlohmann::json{{"access_token", newToken},
                                   {"refresh_token", "new-rt"},
                                   {"token_type", "Bearer"},
                                   {"expiration", 1}}
                        .dump(),
                    "application/json");
  });
  server.Start();
  // Holds keys the renewal has no reason to change, so the rewrite can be checked for keeping
  // them.
  writeHost(nlohmann::json{{"IAMEndpoint", "http://unused.invalid"},
                           {"IAMToken", "Bearer old"},
                           {"IAMRefreshToken", "old-rt"},
                           {"SDKVersion", "0.2.0"},
                           {"UnknownKey", {{"kept", true}}}}
                .dump());
  auto ctx = renewal(server.Url());  // wins over the host key
  auto renewed = ctx->RefreshIAMToken();
  ASSERT_TRUE(renewed) << renewed.error().message;
  // The token type from the answer is put in front of the access token.
  EXPECT_EQ(renewed->Token, "Bearer " + newToken);
  // NotSaved stays empty here, where the host file received the new pair.
  EXPECT_EQ(renewed->NotSaved, "");
  EXPECT_EQ(ctx->IAMToken(), "Bearer " + newToken);
  EXPECT_EQ(ctx->IAMRefreshToken(), "new-rt");
  {
    std::lock_guard lock(mutex);
    // The old refresh token is sent in a form body with the refresh_token grant.
    EXPECT_EQ(seenBody, "grant_type=refresh_token&refresh_token=old-rt&response_type=cloud_iam");
  }
  auto file = readHost();
  EXPECT_EQ(file["IAMToken"], "Bearer " + newToken);
  EXPECT_EQ(file["IAMRefreshToken"], "new-rt");
  EXPECT_EQ(file["SDKVersion"], "0.2.0");
  EXPECT_EQ(file["UnknownKey"], (nlohmann::json{{"kept", true}}));
  // The endpoint used for this run is not written back, so the host's own value stays.
  EXPECT_EQ(file["IAMEndpoint"], "http://unused.invalid");
  EXPECT_TRUE(errors_.empty());
}

// Answers every request with a token and keeps what it was asked; sends nothing.
class RecordingTransport final : public http::Transport {
 public:
  explicit RecordingTransport(std::string token) : token_(std::move(token)) {}
  // Keeps each request whole in seen and answers at once with status 200 and a JSON token answer.
  // No network is used, and the test can inspect the method, URL, body and response limit.
  Result<http::Response> Send(const http::Context&, const http::Request& request) override {
    seen.push_back(request);
    http::Response response;
    response.statusCode = 200;
    http::HeaderSet(response.headers, "Content-Type", "application/json");
    response.body = nlohmann::json{{"access_token", token_}, {"refresh_token", "new-rt"}, {"token_type", "Bearer"},
                                   {"expiration", 1}}
                        .dump();
    return response;
  }
  // Requests in the order Send received them. The test expects exactly one.
  std::vector<http::Request> seen;

 private:
  std::string token_;
};

TEST_F(PluginContextTest, RenewalGoesOutOnTheTransportItIsGivenWithTheTokenAnswerLimit) {
  // The host file has no IAMEndpoint, so the URL can only come from the endpoint given to renewal.
  writeHost(nlohmann::json{{"IAMToken", "Bearer old"}, {"IAMRefreshToken", "old-rt"}}.dump());
  auto transport = std::make_shared<RecordingTransport>(freshToken());
  auto ctx = renewal("https://iam.invalid");
  ctx->UseTransport(transport);
  auto renewed = ctx->RefreshIAMToken();
  ASSERT_TRUE(renewed) << renewed.error().message;
  ASSERT_EQ(transport->seen.size(), 1u);
  const http::Request& request = transport->seen.front();
  EXPECT_EQ(request.method, "POST");
  // The token path is appended to the endpoint.
  EXPECT_EQ(request.url, "https://iam.invalid/identity/token");
  EXPECT_EQ(request.body.value_or(""), "grant_type=refresh_token&refresh_token=old-rt&response_type=cloud_iam");
  // The platform transport keeps up to the user's limit; a token answer is held to less.
  EXPECT_EQ(request.maxResponseBytes, rest::kMaxTokenAnswerBytes);
  EXPECT_EQ(ctx->IAMRefreshToken(), "new-rt");
}

TEST_F(PluginContextTest, RefusedRefreshStoresNothing) {
  monitoring::testing::LoopbackServer server;
  // A 400 answer that the renewal classes as an expired refresh token. Its errorMessage becomes
  // the error's message.
  server.Server().Post("/identity/token", [](const httplib::Request&, httplib::Response& res) {
    res.status = 400;
    res.set_content(R"({"errorCode":"QVNIM0408E","errorMessage":"expired"})", "application/json");
  });
  server.Start();
  writeHost(nlohmann::json{{"IAMEndpoint", server.Url()}, {"IAMToken", "Bearer old"}, {"IAMRefreshToken", "rt"}}.dump());
  auto ctx = renewal();
  auto renewed = ctx->RefreshIAMToken();
  ASSERT_FALSE(renewed);
  EXPECT_EQ(renewed.error().kind, ErrorKind::RefreshTokenExpired);
  EXPECT_EQ(renewed.error().message, "expired");
  // A refused renewal writes nothing to the host file.
  EXPECT_EQ(readHost()["IAMToken"], "Bearer old");
}

TEST_F(PluginContextTest, UnusableRenewalAnswerLeavesTheHostFileByteIdentical) {
  const std::string token = freshToken();
  struct Case {
    const char* name;
    nlohmann::json answer;
  } cases[] = {
      {"empty access token", {{"access_token", ""}, {"refresh_token", "rt-2"}}},
      {"not a JWT", {{"access_token", "new-at"}, {"refresh_token", "rt-2"}}},
      {"header injection", {{"access_token", token + "\r\nX-Injected: 1"}}},
      {"wrong token type", {{"access_token", token}, {"token_type", "MAC"}}},
      {"empty refresh token", {{"access_token", token}, {"refresh_token", ""}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    monitoring::testing::LoopbackServer server;
    const std::string body = c.answer.dump();
    server.Server().Post("/identity/token", [&body](const httplib::Request&, httplib::Response& res) {
      res.set_content(body, "application/json");
    });
    server.Start();
    // Written indented, so the comparison below checks the file's exact bytes and not just its
    // values.
    const std::string before =
        nlohmann::json{{"IAMEndpoint", server.Url()}, {"IAMToken", "Bearer old"}, {"IAMRefreshToken", "rt"}}.dump(2);
    writeHost(before);
    auto renewed = renewal()->RefreshIAMToken();
    ASSERT_FALSE(renewed);
    // Every unusable answer is a decode error, whichever check rejects it.
    EXPECT_EQ(renewed.error().kind, ErrorKind::Decode);
    // Binary mode keeps the bytes as stored, so the comparison is exact.
    std::ifstream in(dir_ / "config.json", std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), before);
  }
}

TEST_F(PluginContextTest, RenewalWithoutARefreshTokenKeepsTheStoredOne) {
  monitoring::testing::LoopbackServer server;
  const std::string token = freshToken();
  // The answer has no refresh token and a lower-case token type.
  server.Server().Post("/identity/token", [&token](const httplib::Request&, httplib::Response& res) {
    res.set_content(nlohmann::json{{"access_token", token}, {"token_type", "bearer"}}.dump(), "application/json");
  });
  server.Start();
  writeHost(nlohmann::json{{"IAMEndpoint", server.Url()}, {"IAMToken", "Bearer old"}, {"IAMRefreshToken", "rt"}}.dump());
  auto renewed = renewal()->RefreshIAMToken();
  ASSERT_TRUE(renewed) << renewed.error().message;
  auto file = readHost();
  // The token type is kept as the service spelled it.
  EXPECT_EQ(file["IAMToken"], "bearer " + token);
  // Without a new refresh token, the stored one stays.
  EXPECT_EQ(file["IAMRefreshToken"], "rt");
}

// An unsigned JSON web token of a user and account whose "exp" lies the
// given number of seconds ahead.
std::string userToken(const std::string& iamID, const std::string& account, long long expiresIn) {
  using session::testing::Base64URL;
  // The payload carries the user's id, the account under account.bss and the expiry, which are the
  // three claims the takeover test varies.
  return Base64URL(R"({"alg":"none"})") + "." +
         Base64URL(R"({"iam_id":")" + iamID + R"(","account":{"bss":")" + account + R"("},"exp":)" +
                   std::to_string(std::time(nullptr) + expiresIn) + "}") +
         ".sig";
}

// A service that rotates refresh tokens refuses the one a run beside this one
// has just renewed from and stored its new pair for. That pair serves this run
// (renewed once more when its access token is about to expire); a pair of
// another user or account does not.
TEST_F(PluginContextTest, ARefusalAfterAnotherRunRenewedTakesItsSession) {
  // The token this run starts with. It expires thirty seconds from now.
  const std::string expiring = "Bearer " + userToken("IBMid-1", "acc-1", 30);
  struct Case {
    const char* name;
    std::string storedMeanwhile;  // IAMToken the other run stored with refresh token "rt-2"
    bool wantRenewed;
    std::vector<std::string> wantRefreshSent;
    std::string wantToken;  // in the file afterwards ("" : the one stored meanwhile)
  };
  const std::string fresh = "Bearer " + userToken("IBMid-1", "acc-1", 3600);
  const std::string renewedAgain = userToken("IBMid-1", "acc-1", 3600) + "x";
  // If the pair stored meanwhile expires in 60 seconds, the run renews once more with rt-2. A pair
  // valid for an hour is taken as it is. A pair of another user or another account ends in an
  // InvalidToken error.
  const Case cases[] = {
      {"fresh pair of the same login", fresh, true, {"rt-1"}, fresh},
      {"expiring pair of the same login", "Bearer " + userToken("IBMid-1", "acc-1", 60), true, {"rt-1", "rt-2"},
       "Bearer " + renewedAgain},
      {"another account", "Bearer " + userToken("IBMid-1", "acc-2", 3600), false, {"rt-1"}, ""},
      {"another user", "Bearer " + userToken("IBMid-2", "acc-1", 3600), false, {"rt-1"}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    monitoring::testing::LoopbackServer server;
    std::mutex mutex;
    std::vector<std::string> sent;
    server.Server().Post("/identity/token", [&](const httplib::Request& req, httplib::Response& res) {
      std::lock_guard lock(mutex);
      sent.push_back(req.get_param_value("refresh_token"));
      // Only the first refresh token is refused. A later request with rt-2 gets renewedAgain and
      // rt-3.
      if (sent.back() == "rt-1") {
        // The other run got here first and stored its pair.
        writeHost(nlohmann::json{{"IAMEndpoint", "x"}, {"IAMToken", c.storedMeanwhile}, {"IAMRefreshToken", "rt-2"}}
                      .dump());
        res.status = 400;
        res.set_content(R"({"errorCode":"QVNIM0407E","errorMessage":"Provided refresh token is invalid"})",
                        "application/json");
        return;
      }
      // This answer has no token_type, yet the stored token starts with Bearer, as wantToken for
      // the expiring case shows.
      res.set_content(nlohmann::json{{"access_token", renewedAgain}, {"refresh_token", "rt-3"}}.dump(),
                      "application/json");
    });
    server.Start();
    writeHost(nlohmann::json{{"IAMEndpoint", "x"}, {"IAMToken", expiring}, {"IAMRefreshToken", "rt-1"}}.dump());
    auto ctx = renewal(server.Url());
    // Confirms the context read the expiring pair before the handler overwrites the file.
    ASSERT_EQ(ctx->IAMToken(), expiring);
    auto renewed = ctx->RefreshIAMToken();
    EXPECT_EQ(static_cast<bool>(renewed), c.wantRenewed);
    {
      std::lock_guard lock(mutex);
      EXPECT_EQ(sent, c.wantRefreshSent);
    }
    // Read after the renewal, so it shows whatever this run or the simulated other run left
    // behind.
    const std::string inFile = readHost()["IAMToken"];
    if (c.wantRenewed) {
      ASSERT_TRUE(renewed) << renewed.error().message;
      EXPECT_EQ(renewed->Token, c.wantToken);
      EXPECT_EQ(ctx->IAMToken(), c.wantToken);
      EXPECT_EQ(inFile, c.wantToken);
    } else {
      // A refusal whose stored pair belongs to another login is reported as an invalid token.
      EXPECT_EQ(renewed.error().kind, ErrorKind::InvalidToken);
      EXPECT_EQ(inFile, c.storedMeanwhile) << "the other login is left alone";
    }
  }
  EXPECT_TRUE(errors_.empty());
}

}  // namespace
}  // namespace monitoring::sdk::plugin

namespace monitoring::sdk::plugin {
namespace {

TEST(ConfigurationErrorHandler, PrintsTheFailureAndExitsWithStatus2) {
  // EXPECT_EXIT runs the handler in a child process, so its exit does not end the test binary. The
  // pattern must match the whole of stderr: one line, the prefix followed by the error's message.
  EXPECT_EXIT(configurationErrorHandler(Error("open config.json: permission denied")), ::testing::ExitedWithCode(2),
              "^configuration error: open config.json: permission denied\n$");
}

}  // namespace
}  // namespace monitoring::sdk::plugin
