#include <gtest/gtest.h>

#include <fstream>

#include "e2e/e2e_fixture.hpp"

namespace monitoring::e2e {
namespace {

using HostStandInTest = E2ETest;

// With exceptions off, text that is not JSON yields a discarded value, which fails the is_object()
// checks below instead of throwing.
nlohmann::json parse(const std::string& text) { return nlohmann::json::parse(text, nullptr, false); }

TEST_F(HostStandInTest, LoginWritesTheSessionTargetChangesItLogoutClearsIt) {
  auto login = RunHost({"login", "--apikey", "sandbox-demo-api-key"});
  ASSERT_EQ(login.status, 0) << login.err;
  auto config = parse(ReadConfigFile());
  ASSERT_TRUE(config.is_object());
  EXPECT_TRUE(config["IAMToken"].get<std::string>().starts_with("Bearer ey"));
  EXPECT_FALSE(config["IAMRefreshToken"].get<std::string>().empty());
  EXPECT_EQ(config["IAMEndpoint"], sandbox_->Url());
  EXPECT_EQ(config["Region"], "us-south");
  EXPECT_EQ(config["Account"]["GUID"], "5c2f8a1e4d7b4e0f9a3c6b1d2e8f7a90");
  EXPECT_EQ(config["ResourceGroup"]["Name"], "Default");
  EXPECT_EQ(config["SDKVersion"], "0.3.0");
  // Login also leaves sandbox.env in the configuration directory, and it must name a localhost
  // alerts domain.
  EXPECT_NE(ReadConfigFile("sandbox.env").find("MONITORING_ALERTS_DOMAIN=localhost:"), std::string::npos);

  auto target = RunHost({"target", "-r", "eu-de", "-g", "r&d <LAB>"});
  ASSERT_EQ(target.status, 0) << target.err;
  config = parse(ReadConfigFile());
  EXPECT_EQ(config["Region"], "eu-de");
  EXPECT_EQ(config["ResourceGroup"]["GUID"], "2c3d4e5f6071429304b5c6d7e8f9a0b1");
  EXPECT_NE(ReadConfigFile().find("R\\u0026D \\u003clab\\u003e"), std::string::npos);

  // An unknown group exits with status 1.
  EXPECT_EQ(RunHost({"target", "-g", "no-such-group"}).status, 1);
  ASSERT_EQ(RunHost({"logout"}).status, 0);
  config = parse(ReadConfigFile());
  // Logout empties both tokens but leaves the targeted region in place.
  EXPECT_EQ(config["IAMToken"], "");
  EXPECT_EQ(config["IAMRefreshToken"], "");
  EXPECT_EQ(config["Region"], "eu-de");
}

TEST_F(HostStandInTest, LoginWithAnUnknownKeyFailsAndWritesNoSession) {
  auto login = RunHost({"login", "--apikey", "wrong"});
  EXPECT_EQ(login.status, 1);
  EXPECT_NE(login.err.find("API key could not be found"), std::string::npos) << login.err;
  // ReadConfigFile returns an empty string when config.json was never written.
  EXPECT_TRUE(ReadConfigFile().empty());
}

using PluginEndToEndTest = E2ETest;

TEST_F(PluginEndToEndTest, ListsInstancesSwitchesTheReceiverAndListsAlertsOverVerifiedHttps) {
  // Checked first so that a plugin that was never built fails here with its own message rather
  // than further down.
  ASSERT_TRUE(PluginAnswersMetadata()) << "build/monitoring does not answer SendMetadata";
  ASSERT_EQ(RunHost({"login", "--apikey", "sandbox-demo-api-key"}).status, 0);
  auto show = RunHost({"plugin", "show", "monitoring"});
  EXPECT_EQ(show.status, 0) << show.err;
  // The host must list the plugin's service-instances command among its commands.
  EXPECT_NE(show.out.find("service-instances"), std::string::npos) << show.out;

  auto list = RunHost({"monitoring", "service-instances", "--all-regions", "--all-resource-groups", "--output", "json"});
  ASSERT_EQ(list.status, 0) << list.err;
  EXPECT_NE(list.out.find("prod-monitor"), std::string::npos) << list.out;

  auto receiver = RunHost({"monitoring", "platform-metrics-receiver", "--name", "dev-monitor", "--region",
                           "us-south", "--force"});
  ASSERT_EQ(receiver.status, 0) << receiver.out << receiver.err;
  bool patched_dev = false;
  for (const auto& request : sandbox_->Requests()) {
    // patched_dev is overwritten on each match, so the last PATCH whose path holds this fragment
    // decides the result.
    if (request["method"] == "PATCH" && request["path"].get<std::string>().find("2e8b4d6f") != std::string::npos) {
      patched_dev = request["status"] == 200 &&
                    parse(request["body"].get<std::string>())["parameters"]["default_receiver"] == true;
    }
  }
  EXPECT_TRUE(patched_dev) << "no update made dev-monitor the receiver";

  auto alerts = RunHost({"monitoring", "alert", "list", "--name", "prod-monitor", "--region", "us-south",
                         "--severity", "high", "--output", "json"});
  ASSERT_EQ(alerts.status, 0) << alerts.err;
  EXPECT_NE(alerts.out.find("CPU above 90%"), std::string::npos) << alerts.out;
  // Only high severity was asked for, so the lower-severity alert must not appear.
  EXPECT_EQ(alerts.out.find("Disk <10% free"), std::string::npos) << "the severity filter let a LOW alert through";
  bool routed = false;
  for (const auto& request : sandbox_->Requests()) {
    // The alert request must go to the region's host and carry the instance ID header; one
    // matching request among all of them is enough.
    routed = routed || (request["path"] == "/api/alerts" && request["host"] == "us-south.localhost" &&
                        request["headers"].value("corvaninstanceid", "") == "7f3a9c2e-1b4d-4e8f-a6c0-2d5b8e1f4a70");
  }
  EXPECT_TRUE(routed) << "the alert API was not called on the region's host";

  // Put the demo data back for the tests that follow.
  RunHost({"monitoring", "platform-metrics-receiver", "--name", "prod-monitor", "--region", "us-south", "--force"});
}

// Writes a session whose access token expires in 60 s and expects the plugin to renew it through
// the sandbox before it lists instances.
TEST_F(PluginEndToEndTest, RenewsAnExpiringTokenThroughTheSandbox) {
  ASSERT_TRUE(PluginAnswersMetadata()) << "build/monitoring does not answer SendMetadata";
  ASSERT_EQ(RunHost({"login", "--apikey", "sandbox-demo-api-key"}).status, 0);
  // A token that expires in a minute is renewed before the command runs.
  auto tokens = sandbox_->MintTokens({{"expires_in", 60}, {"refresh_expires_in", 3600}});
  auto config = parse(ReadConfigFile());
  config["IAMToken"] = "Bearer " + tokens["access_token"].get<std::string>();
  config["IAMRefreshToken"] = tokens["refresh_token"];
  // The temporary stream is flushed and closed at the end of this statement, so the host reads the
  // new file.
  std::ofstream(config_home_ / "config.json", std::ios::trunc) << config.dump(2);
  auto list = RunHost({"monitoring", "service-instances", "--output", "json"});
  ASSERT_EQ(list.status, 0) << list.err;
  auto after = parse(ReadConfigFile());
  // Both tokens must be replaced in the file after the renewal.
  EXPECT_NE(after["IAMToken"], config["IAMToken"]);
  EXPECT_NE(after["IAMRefreshToken"], config["IAMRefreshToken"]);
  bool refreshed = false;
  for (const auto& request : sandbox_->Requests()) {
    // Only an answered refresh_token grant counts as a renewal.
    refreshed = refreshed || (request["path"] == "/identity/token" && request["status"] == 200 &&
                              request["body"].get<std::string>().find("grant_type=refresh_token") != std::string::npos);
  }
  EXPECT_TRUE(refreshed);
}

}  // namespace
}  // namespace monitoring::e2e
