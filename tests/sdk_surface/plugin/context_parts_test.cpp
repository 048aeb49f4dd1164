/*
 * Tests a plugin context built with FullSurfaceParts over host files in a directory made fresh for
 * each test. The files are a config.json under .cf, a second config.json, and a plugin store under
 * the plugin path. The fixture writes and reads the .cf file directly, so a test can change it
 * while a request is being served and then inspect what the context stored. The renewal test
 * starts a loopback token endpoint for each case, which can rewrite that file mid-request to stand
 * in for another run or another user.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <mutex>

#include "sdk/plugin/context.hpp"
#include "sdk/repository/read_writer.hpp"
#include "sdk/session/token_support.hpp"
#include "sdk_surface/plugin/context_parts.hpp"
#include "support/loopback_server.hpp"

namespace monitoring::sdk::plugin {
namespace {

namespace fs = std::filesystem;
using session::testing::TokenWithPayload;

// A context with every part of the surface over host files in a fresh directory.
class SurfaceContextTest : public ::testing::Test {
 protected:
  // The directory name joins the process id and the test name so tests never share files. It is
  // removed first in case an earlier run left it behind.
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("surface-context-" + std::to_string(::getpid()) + "-" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_ / ".cf");
  }
  void TearDown() override { fs::remove_all(dir_); }

  fs::path cfFile() const { return dir_ / ".cf" / "config.json"; }
  void writeCF(const nlohmann::json& doc) { std::ofstream(cfFile()) << doc.dump(); }
  nlohmann::json readCF() {
    std::ifstream in(cfFile());
    return nlohmann::json::parse(in);
  }
  // Each call builds a new repository over the two files. Its error callback collects messages in
  // errors_, which the tests expect to stay empty.
  std::unique_ptr<PluginContext> context() {
    auto repository = configuration::NewCoreConfigFromPath(cfFile().string(), (dir_ / "config.json").string(),
                                                           [this](const Error& e) { errors_.push_back(e.message); });
    return createPluginContext((dir_ / "plugins" / "monitoring").string(), std::move(repository),
                               FullSurfaceParts());
  }

  fs::path dir_;
  std::vector<std::string> errors_;
};

// Creating the context and asking for its directory touch nothing on disk; the first Set creates
// the plugin directory and its config.json.
TEST_F(SurfaceContextTest, PluginDirectoryAndStoreLiveUnderThePluginPath) {
  auto ctx = context();
  EXPECT_EQ(ctx->PluginDirectory(), (dir_ / "plugins" / "monitoring").string());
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
  // The tokens differ only in their payload, so user_id decides whether a session found on disk
  // belongs to the same user.
  const std::string mine = TokenWithPayload(R"({"user_id":"u-1","n":1})");
  // substr(7) drops the 7-character "bearer " prefix, because the endpoint answers with the bare
  // token and the expected stored form adds that prefix back.
  const std::string renewedJWT = TokenWithPayload(R"({"user_id":"u-1","n":2})").substr(7);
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
  // There are four outcomes. An unchanged file gets the new pair. A session the same user renewed
  // meanwhile stays on disk while the new token still serves this run. Another user's session
  // stays on disk and the call fails. A refused grant stores nothing and reports the endpoint's
  // description.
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
    server.Server().Post("/oauth/token", [&](const httplib::Request& req, httplib::Response& res) {
      std::lock_guard lock(mutex);
      seenBody = req.body;
      if (c.onDiskMeanwhile) {
        // Rewriting the file while the request is being served imitates another process changing
        // the session between the read and the store.
        writeCF({{"ConfigVersion", 3}, {"Target", "https://api.localhost"}, {"APIVersion", "2"},
                 {"AuthorizationEndpoint", server.Url()},
                 {"AccessToken", c.onDiskMeanwhile->first}, {"RefreshToken", c.onDiskMeanwhile->second}});
      }
      res.status = c.status;
      res.set_content(c.answer, "application/json");
    });
    server.Start();
    // Unknown is an extra key that must survive the store when the file was not changed meanwhile.
    writeCF({{"ConfigVersion", 3}, {"Target", "https://api.localhost"}, {"APIVersion", "2"},
                 {"AuthorizationEndpoint", server.Url()},
             {"AccessToken", mine}, {"RefreshToken", "old-rt"}, {"Unknown", 5}});
    auto ctx = context();
    auto renewed = ctx->CF().RefreshUAAToken();
    if (c.wantError.empty()) {
      ASSERT_TRUE(renewed) << renewed.error().message;
      EXPECT_EQ(*renewed, "bearer " + renewedJWT);
      EXPECT_EQ(ctx->CF().UAAToken(), "bearer " + renewedJWT) << "the new token serves this run";
    } else {
      ASSERT_FALSE(renewed);
      EXPECT_EQ(renewed.error().message, c.wantError);
    }
    {
      std::lock_guard lock(mutex);
      // In every case the request is a form-encoded refresh grant carrying the refresh token read
      // at the start.
      EXPECT_EQ(seenBody, "grant_type=refresh_token&refresh_token=old-rt&response_type=uaa&scope=");
    }
    const auto onDisk = readCF();
    EXPECT_EQ(onDisk["AccessToken"], c.wantAccessOnDisk);
    EXPECT_EQ(onDisk["RefreshToken"], c.wantRefreshOnDisk);
    if (!c.onDiskMeanwhile) {
      EXPECT_EQ(onDisk["Unknown"], 5) << "other keys are kept";
    }
    // errors_ accumulates across cases, so this check covers every case run so far.
    EXPECT_TRUE(errors_.empty());
  }
}

}  // namespace
}  // namespace monitoring::sdk::plugin
