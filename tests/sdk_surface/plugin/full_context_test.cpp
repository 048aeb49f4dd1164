/*
 * Tests the full plugin context built over two configuration files in a temporary directory: a
 * host file and a Cloud Foundry file under .cf. The fixture writes those files and builds a
 * repository from their paths, with an error callback that collects messages. It wraps that
 * repository in a context with an in-memory environment, so each test sees only the variables it
 * passes. Cases cover version comparison, which values the environment overrides, how the recorded
 * SDK version gates the API endpoint, the plugin's own store and directory, and how a UAA token
 * renewal against a loopback server writes back to disk.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <mutex>

#include "sdk_surface/repository/full_read_writer.hpp"
#include "sdk/session/token_support.hpp"
#include "sdk_surface/plugin/full_context.hpp"
#include "support/loopback_server.hpp"
#include "support/map_environment.hpp"
#include "support/scoped_env.hpp"

namespace monitoring::sdk::plugin {
namespace {

namespace fs = std::filesystem;
using monitoring::test_support::MapEnvironment;
using monitoring::test_support::ScopedEnv;
using session::testing::TokenWithPayload;

TEST(CompareVersion, PiecewiseWithMissingOrBadPiecesAsZero) {
  struct Case {
    const char* a;
    const char* b;
    int want;
  };
  for (auto c : std::vector<Case>{{"", "0.1.1", -1}, {"0.1.0", "0.1.1", -1}, {"0.3.0", "0.1.1", 1},
                                  {"0.1.1.0", "0.1.1", 0}, {"0.10.0", "0.9.9", 1}, {"1.x.5", "1.0.5", 0},
                                  {"0.1.1", "0.1.1", 0}}) {
    SCOPED_TRACE(std::string(c.a) + " vs " + c.b);
    EXPECT_EQ(compareVersion(c.a, c.b), c.want);
  }
}

// The full context over host files in a fresh directory.
class SurfaceContextTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and test name keep separate tests and concurrent runs apart, and remove_all
    // clears anything left over from an earlier run of the same test.
    dir_ = fs::temp_directory_path() / ("surface-context-" + std::to_string(::getpid()) + "-" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    // Only .cf is created; the host config.json and the plugins directory stay absent, so tests
    // can check what the context creates itself.
    fs::create_directories(dir_ / ".cf");
  }
  void TearDown() override { fs::remove_all(dir_); }

  fs::path cfFile() const { return dir_ / ".cf" / "config.json"; }
  void writeCF(const nlohmann::json& doc) { std::ofstream(cfFile()) << doc.dump(); }
  nlohmann::json readCF() {
    std::ifstream in(cfFile());
    return nlohmann::json::parse(in);
  }
  void writeHost(const std::string& json) { std::ofstream(dir_ / "config.json") << json; }
  // The context over the host files of the test, answering from the
  // environment `variables` (and nothing else).
  std::unique_ptr<FullPluginContext> context(const std::map<std::string, std::string, std::less<>>& variables = {}) {
    // Each call builds a fresh repository, so files written since an earlier context are read
    // anew; errors from every context built in a test accumulate in errors_.
    auto repository = configuration::NewFullCoreConfigFromPath(cfFile().string(), (dir_ / "config.json").string(),
                                                           [this](const Error& e) { errors_.push_back(e.message); });
    // The plugin directory is passed as a path only; the store test expects it to appear only
    // after the first Set.
    return createFullPluginContext((dir_ / "plugins" / "monitoring").string(), std::move(repository),
                                   MapEnvironment(variables));
  }

  fs::path dir_;
  std::vector<std::string> errors_;
};

// The session calls are the plugin's own context's: the environment over
// the host keys.
TEST_F(SurfaceContextTest, SessionCallsFollowTheEnvironmentOverTheHostFile) {
  writeHost(R"({"ColorEnabled":"true","Trace":"host-trace","Locale":"fr_FR","IAMToken":"Bearer t"})");
  // CORVANCLOUD_COLOR overrides the host's ColorEnabled, while keys with no variable in this map
  // fall through to the host file.
  auto ctx = context({{"CORVANCLOUD_COLOR", "false"}});
  EXPECT_EQ(ctx->ColorEnabled(), "false");
  EXPECT_EQ(ctx->Trace(), "host-trace");
  // A separate context with NIMBREL_TRACE set shows that the environment also wins over the host
  // Trace.
  EXPECT_EQ(context({{"NIMBREL_TRACE", "true"}})->Trace(), "true");
  EXPECT_EQ(ctx->Locale(), "fr_FR");
  EXPECT_EQ(ctx->IAMToken(), "Bearer t");
  // Being logged in follows from the host IAMToken alone.
  EXPECT_TRUE(ctx->IsLoggedIn());
  EXPECT_TRUE(errors_.empty());
}

TEST_F(SurfaceContextTest, CliNameAndNamespaceComeOnlyFromTheEnvironment) {
  writeHost(R"({"CloudName":"corvan"})");
  // The host file has CloudName, yet CLIName and CommandNamespace stay empty without their
  // variables.
  EXPECT_EQ(context()->CLIName(), "");
  EXPECT_EQ(context()->CommandNamespace(), "");
  auto named = context({{"NIMBREL_CLI", "nimbrel"}, {"CORVANCLOUD_PLUGIN_NAMESPACE", "monitoring"}});
  EXPECT_EQ(named->CLIName(), "nimbrel");
  EXPECT_EQ(named->CommandNamespace(), "monitoring");
  EXPECT_EQ(context()->CloudName(), "corvan");
}

TEST_F(SurfaceContextTest, ApiEndpointDependsOnTheRecordedSdkVersion) {
  struct Case {
    const char* sdkVersion;
    std::string want;
  };
  // The host APIEndpoint is served only for a recorded SDKVersion of 0.3.0 here; an empty version
  // and "0.1.0" both give an empty endpoint, and HasAPIEndpoint follows the same rule.
  for (auto c : std::vector<Case>{{"", ""}, {"0.1.0", ""}, {"0.3.0", "https://api.host"}}) {
    SCOPED_TRACE(c.sdkVersion);
    writeHost(nlohmann::json{{"APIEndpoint", "https://api.host"}, {"SDKVersion", c.sdkVersion}}.dump());
    auto ctx = context();
    EXPECT_EQ(ctx->APIEndpoint(), c.want);
    EXPECT_EQ(ctx->HasAPIEndpoint(), !c.want.empty());
  }
  // Before 0.1.1 the Cloud Foundry side's target is the endpoint.
  writeCF({{"ConfigVersion", 3}, {"Target", "https://api.cf"}});
  // Rewriting the host file after the CF file lets the fresh context on the next line read both.
  writeHost(R"({"APIEndpoint":"https://api.host","SDKVersion":"0.1.0"})");
  EXPECT_EQ(context()->APIEndpoint(), "https://api.cf");
}

TEST_F(SurfaceContextTest, UaaRefreshNeedsACloudFoundryEndpoint) {
  // The CF file has no Target here, so the refresh fails with this exact message.
  auto renewed = context()->CF().RefreshUAAToken();
  ASSERT_FALSE(renewed);
  EXPECT_EQ(renewed.error().message, "CloudFoundry API endpoint is not set");
}

TEST_F(SurfaceContextTest, PluginDirectoryAndStoreLiveUnderThePluginPath) {
  auto ctx = context();
  EXPECT_EQ(ctx->PluginDirectory(), (dir_ / "plugins" / "monitoring").string());
  // Building the context leaves the plugin directory alone; the first Set creates both the
  // directory and config.json.
  EXPECT_FALSE(fs::exists(dir_ / "plugins"));  // nothing touched on creation
  ASSERT_TRUE(ctx->PluginConfig().Set("k", "v"));
  EXPECT_TRUE(fs::exists(dir_ / "plugins" / "monitoring" / "config.json"));
  EXPECT_EQ(ctx->PluginConfig().GetString("k").value, "v");
}

// The Cloud Foundry renewal stores the new pair only onto the session it
// renewed from; a session another run renewed meanwhile (same user) is kept
// on disk and the new token serves this run; another user's login means the
// session ended.
TEST_F(SurfaceContextTest, UaaRenewalStoresOnlyOntoTheSessionItRenewedFrom) {
  const std::string mine = TokenWithPayload(R"({"user_id":"u-1","n":1})");
  // substr(7) drops the seven-character scheme prefix, so the server answers with a bare
  // access_token; the context is expected to return it re-prefixed with "bearer ".
  const std::string renewedJWT = TokenWithPayload(R"({"user_id":"u-1","n":2})").substr(7);
  // otherRun shares user_id u-1 with mine, so it reads as the same user renewing first;
  // otherUser's u-2 marks the session as ended.
  const std::string otherRun = TokenWithPayload(R"({"user_id":"u-1","n":3})");
  const std::string otherUser = TokenWithPayload(R"({"user_id":"u-2"})");
  struct Case {
    const char* name;
    int status;
    std::string answer;
    std::optional<std::pair<std::string, std::string>> onDiskMeanwhile;  // access, refresh
    std::string wantError;                                               // empty: renewed
    std::string wantAccessOnDisk, wantRefreshOnDisk;
  };
  const std::string good =
      nlohmann::json{{"access_token", renewedJWT}, {"refresh_token", "new-rt"}, {"token_type", "bearer"}}.dump();
  // In the 401 case the message is built from the error fields of the answer, and the disk keeps
  // mine and old-rt.
  const Case cases[] = {
      {"disk unchanged: stored", 200, good, std::nullopt, "", "bearer " + renewedJWT, "new-rt"},
      {"another run renewed first: used for this run, disk kept", 200, good,
       std::pair{otherRun, "other-rt"}, "", otherRun, "other-rt"},
      {"another user logged in: session ended, disk kept", 200, good, std::pair{otherUser, "their-rt"},
       "the session ended while its token was renewed", otherUser, "their-rt"},
      {"refused: nothing stored", 401, R"({"error":"invalid_grant","error_description":"gone"})", std::nullopt,
       "Invalid grant type: gone", mine, "old-rt"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    monitoring::testing::LoopbackServer server;
    std::mutex mutex;
    std::string seenBody;
    // The handler runs on the server's thread. When onDiskMeanwhile is set, it rewrites the CF
    // file during the request, so another run's save lands between the context's load and its
    // store. The mutex guards seenBody, which is read later on the test thread.
    server.Server().Post("/oauth/token", [&](const httplib::Request& req, httplib::Response& res) {
      std::lock_guard lock(mutex);
      seenBody = req.body;
      if (c.onDiskMeanwhile) {
        // This rewrite keeps Target and AuthorizationEndpoint but has no Unknown key, which is why
        // the Unknown check is skipped for these cases.
        writeCF({{"ConfigVersion", 3}, {"Target", "https://api.localhost"}, {"APIVersion", "2"},
                 {"AuthorizationEndpoint", server.Url()},
                 {"AccessToken", c.onDiskMeanwhile->first}, {"RefreshToken", c.onDiskMeanwhile->second}});
      }
      res.status = c.status;
      res.set_content(c.answer, "application/json");
    });
    server.Start();
    // Unknown is a key the context does not model; the disk-unchanged case expects it to survive
    // the rewrite.
    writeCF({{"ConfigVersion", 3}, {"Target", "https://api.localhost"}, {"APIVersion", "2"},
                 {"AuthorizationEndpoint", server.Url()},
             {"AccessToken", mine}, {"RefreshToken", "old-rt"}, {"Unknown", 5}});
    auto ctx = context();
    auto renewed = ctx->CF().RefreshUAAToken();
    if (c.wantError.empty()) {
      ASSERT_TRUE(renewed) << renewed.error().message;
      EXPECT_EQ(*renewed, "bearer " + renewedJWT);
      // After a renewal the same context serves the new token, even in the other-run case where
      // the disk keeps otherRun.
      EXPECT_EQ(ctx->CF().UAAToken(), "bearer " + renewedJWT) << "the new token serves this run";
    } else {
      ASSERT_FALSE(renewed);
      EXPECT_EQ(renewed.error().message, c.wantError);
    }
    {
      std::lock_guard lock(mutex);
      // Every case, including the refused one, must send the old refresh token in this exact form
      // body, with an empty scope.
      EXPECT_EQ(seenBody, "grant_type=refresh_token&refresh_token=old-rt&response_type=uaa&scope=");
    }
    const auto onDisk = readCF();
    EXPECT_EQ(onDisk["AccessToken"], c.wantAccessOnDisk);
    EXPECT_EQ(onDisk["RefreshToken"], c.wantRefreshOnDisk);
    if (!c.onDiskMeanwhile) {
      EXPECT_EQ(onDisk["Unknown"], 5) << "other keys are kept";
    }
    EXPECT_TRUE(errors_.empty());
  }
}

// CORVANCLOUD_CONFIG_HOME sets the base, and ScopedEnv restores the variable when the block ends;
// the check after the block shows the context created no plugins directory.
TEST(InitFullPluginContext, ThePluginDirectoryIsUnderTheConfigurationHomeAndNotCreated) {
  const fs::path home = fs::temp_directory_path() / ("full-context-home-" + std::to_string(::getpid()));
  fs::create_directories(home);
  {
    ScopedEnv env("CORVANCLOUD_CONFIG_HOME", home.string().c_str());
    auto ctx = InitFullPluginContext("monitoring");
    EXPECT_EQ(ctx->PluginDirectory(), (home / "plugins" / "monitoring").string());
  }
  EXPECT_FALSE(fs::exists(home / "plugins"));
  fs::remove_all(home);
}

}  // namespace
}  // namespace monitoring::sdk::plugin
