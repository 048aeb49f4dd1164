// What people and scripts learn from a run: standard output, standard error
// and the exit status of each outcome, against the sandbox. Failures must
// never pass for success ("No alerts found.", "has been enabled", status 0),
// help must work without a session or a network, and a failed renewal must
// leave the stored session exactly as it was.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>

#include "e2e/commands_fixture.hpp"

namespace monitoring::e2e {
namespace {

constexpr const char* kProdGuid = "7f3a9c2e-1b4d-4e8f-a6c0-2d5b8e1f4a70";
constexpr const char* kDevGuid = "2e8b4d6f-3a5c-4f7e-9b1d-6c8e0a2f4b61";
constexpr const char* kLoginFirst = "Log in to the Corvan Cloud CLI by running `corvancloud login`.\n";
constexpr const char* kInvalidRefresh = "FAILED\nInvalid refresh token. Use `corvancloud login` to get a new token.\n\n";
constexpr const char* kRenewalFailed = "FAILED\nThe access token could not be renewed: ";
constexpr const char* kHtml = "<html><body>Please log in to the hotel network</body></html>";
// An address that answers nothing: a run that tried to reach it would hang
// until the run's time limit instead of finishing.
constexpr const char* kUnroutable = "https://10.255.255.1:9";

enum class Session {
  None,      // never logged in
  Fresh,     // logged in, the token is good for an hour
  Expiring,  // logged in, the token expires within a minute: the run renews it first
};

struct Case {
  std::string name;
  Session session;
  std::vector<std::string> args;
  std::vector<nlohmann::json> faults;
  std::string out;      // exact, or the beginning when outPrefix
  std::string err;      // exact, or the beginning when errPrefix
  int status;
  bool outPrefix = false;
  bool errPrefix = false;
  std::map<std::string, std::string> env = {};  // replaces the sandbox's settings
  std::string input = "";
  bool sessionKept = false;  // the host file is byte for byte what it was
  bool noRequests = false;   // nothing reached the sandbox
};

class TruthfulOutcomes : public CommandsTest {
 protected:
  void Prepare(Session session) {
    if (session == Session::None) return;
    LogIn();
    if (session == Session::Expiring) {
      auto tokens = sandbox_->MintTokens({{"expires_in", 60}, {"refresh_expires_in", 3600}});
      SetHostValue("IAMToken", "Bearer " + tokens["access_token"].get<std::string>());
      SetHostValue("IAMRefreshToken", tokens["refresh_token"]);
    }
    // A renewal that hangs gives up after two seconds.
    SetHostValue("HTTPTimeout", 2);
  }

  ProgramResult Run(const Case& c) const {
    auto env = Environment();
    env["CORVANCLOUD_COLOR"] = "false";
    env["MONITORING_EAST_ASIAN_WIDTH"] = "0";
    for (const auto& [key, value] : c.env) env[key] = value;
    return RunProgram(PluginProgram(), c.args, env, c.input, std::chrono::seconds(30));
  }

  std::string Port() const { return std::to_string(sandbox_->Port()); }

  // "Unexpected answer ..." as the FAILED block names an answer that could not be read.
  std::string Unexpected(const std::string& host, const std::string& type, const std::string& reason) const {
    return "Unexpected answer from \"" + host + ":" + Port() + "\" (status 200, content type \"" + type + "\"): " +
           reason;
  }

  void Check(const std::vector<Case>& cases) {
    for (const auto& c : cases) {
      SCOPED_TRACE(c.name);
      // Every case starts from a fresh host directory and a clean sandbox.
      std::filesystem::remove_all(config_home_);
      std::filesystem::create_directories(config_home_);
      ASSERT_TRUE(sandbox_->ClearFaults());
      Prepare(c.session);
      const std::string session = ReadConfigFile();
      ASSERT_TRUE(sandbox_->ClearRequests());
      for (const auto& fault : c.faults) AddFault(fault);
      auto run = Run(c);
      EXPECT_FALSE(run.timed_out);
      EXPECT_EQ(run.status, c.status);
      if (c.outPrefix) {
        EXPECT_TRUE(run.out.starts_with(c.out)) << run.out;
      } else {
        EXPECT_EQ(run.out, c.out);
      }
      if (c.errPrefix) {
        EXPECT_TRUE(run.err.starts_with(c.err)) << run.err;
      } else {
        EXPECT_EQ(run.err, c.err);
      }
      if (c.sessionKept) {
        EXPECT_EQ(ReadConfigFile(), session);
      }
      if (c.noRequests) {
        EXPECT_TRUE(sandbox_->Requests().empty()) << sandbox_->Requests().dump();
      }
    }
  }
};

TEST_F(TruthfulOutcomes, SessionHelpAndUsage) {
  const std::map<std::string, std::string> unreachable = {{"MONITORING_GLOBAL_SEARCH_URL", kUnroutable},
                                                          {"MONITORING_RESOURCE_CONTROLLER_URL", kUnroutable},
                                                          {"MONITORING_RESOURCE_MANAGER_URL", kUnroutable},
                                                          {"MONITORING_ALERTS_DOMAIN", "10.255.255.1:9"},
                                                          {"IAM_ENDPOINT", kUnroutable}};
  const std::string incorrect = kUsageError;
  Check({
      {"not logged in", Session::None, {"service-instances"}, {}, kLoginFirst, "", 4, false, false, {}, "", false, true},
      {"not logged in, alert list", Session::None, {"alert", "list", "-n", "prod-monitor"}, {}, kLoginFirst, "", 4},
      // Help and version need neither a session nor the network, even when the
      // token would need renewing and every service is unreachable.
      {"help logged out", Session::None, {"help"}, {}, "NAME:\n   corvancloud monitoring - ", "", 0, true},
      {"help offline", Session::Expiring, {"help"}, {}, "NAME:\n   corvancloud monitoring - ", "", 0, true, false,
       unreachable, "", true, true},
      {"command --help offline", Session::Expiring, {"alert", "list", "--help"}, {}, "NAME:\n   list - ", "", 0, true,
       false, unreachable, "", true, true},
      {"help of a group's command", Session::None, {"help", "alert", "list"}, {}, "NAME:\n   list - ", "", 0, true},
      {"version offline", Session::Expiring, {"--version"}, {}, "corvancloud monitoring version 0.0.4\n", "", 0,
       false, false, unreachable, "", true, true},
      {"misspelt flag", Session::Fresh, {"service-instances", "-regoin", "eu-de"}, {},
       incorrect + "NAME:\n   service-instances", "flag provided but not defined: -regoin\nDid you mean --region?\n", 2, true, false, {}, "",
       true, true},
      {"usage error needs no session", Session::None, {"alert", "list", "-n", "x", "--enabled", "maybe"}, {},
       incorrect, "invalid value \"maybe\" for flag --enabled: use true or false\n", 2, true},
      {"unknown command with a near name", Session::Fresh, {"alerts"}, {},
       "'alerts' is not a registered command. See 'corvancloud monitoring help'.\n", "Did you mean 'alert'?\n", 2},
      {"unknown command", Session::Fresh, {"frobnicate"}, {},
       "'frobnicate' is not a registered command. See 'corvancloud monitoring help'.\n", "", 2},
  });
}

// Only a refusal of the stored refresh token asks for a new login (4); any
// other failed renewal is a failed command (1). The session stays untouched.
TEST_F(TruthfulOutcomes, TokenRenewal) {
  const nlohmann::json onToken = {{"method", "POST"}, {"path", "/identity/token"}};
  auto with = [&](const nlohmann::json& extra) {
    nlohmann::json fault = onToken;
    fault.update(extra);
    return fault;
  };
  const std::vector<std::string> list = {"service-instances", "-g", "all"};
  const std::string otherCA = (suite_dir_ / "other-ca.pem").string();
  {
    // A valid certificate file that trusts some other authority.
    std::ifstream bundle("/etc/ssl/certs/ca-certificates.crt", std::ios::binary);
    std::ofstream(otherCA, std::ios::binary) << bundle.rdbuf();
  }
  Check({
      {"renewal refused", Session::Expiring, list,
       {with({{"status", 400}, {"body", R"({"errorCode":"QVNIM0407E","errorMessage":"Provided refresh token is invalid"})"}})},
       "", kInvalidRefresh, 4, false, false, {}, "", true},
      {"renewal timed out", Session::Expiring, list, {with({{"action", "delay"}, {"delay_ms", 5000}})}, "",
       kRenewalFailed, 1, false, true, {}, "", true},
      {"connection reset", Session::Expiring, list, {with({{"action", "close"}})}, "", kRenewalFailed, 1, false, true,
       {}, "", true},
      {"503 with a page", Session::Expiring, list,
       {with({{"status", 503}, {"body", kHtml}, {"content_type", "text/html"}})}, "",
       std::string(kRenewalFailed) + "503 Service Unavailable\n\n", 1, false, false, {}, "", true},
      {"untrusted certificate", Session::Expiring, list, {}, "", kRenewalFailed, 1, false, true,
       {{"SSL_CERT_FILE", otherCA}}, "", true},
      {"200 with a page", Session::Expiring, list,
       {with({{"status", 200}, {"body", kHtml}, {"content_type", "text/html"}})}, "",
       std::string(kRenewalFailed) + Unexpected(SandboxHost(), "text/html", "the body is not JSON") + "\n\n", 1, false,
       false, {}, "", true},
  });
}

// A 2xx answer that is not the document a call expects is a failure, and an
// error answer without the service's JSON still names its status.
TEST_F(TruthfulOutcomes, AnswersThatAreNotTheServicesDocument) {
  auto page = [&](const char* method, const std::string& path, const nlohmann::json& extra = {}) {
    nlohmann::json fault = {{"method", method}, {"path", path}, {"status", 200}, {"body", kHtml},
                            {"content_type", "text/html"}};
    if (extra.is_object()) fault.update(extra);
    return fault;
  };
  const std::string notJson = "the body is not JSON";
  const std::string wrong = "Something went wrong. ";
  Check({
      {"search answers a page", Session::Fresh, {"service-instances", "-g", "all"},
       {page("POST", "/v3/resources/search")},
       "Listing service instances for us-south region and for all resource group(s)...\n",
       "FAILED\n" + wrong + Unexpected(SandboxHost(), "text/html", notJson) + "\n\n", 1},
      {"resource groups answer a page", Session::Fresh, {"service-instances", "--output", "json"},
       {page("GET", "/v2/resource_groups")}, "",
       "FAILED\n" + wrong + Unexpected(SandboxHost(), "text/html", notJson) + "\n\n", 1},
      {"resource groups answer another document", Session::Fresh, {"service-instances", "--quiet"},
       {page("GET", "/v2/resource_groups", {{"body", R"({"groups":[]})"}, {"content_type", "application/json"}})}, "",
       "FAILED\n" + wrong + Unexpected(SandboxHost(), "application/json", "the answer has no \"resources\" member") +
           "\n\n",
       1},
      {"update answers a page", Session::Fresh, {"platform-metrics-receiver", "-n", "dev-monitor", "--force"},
       // Whether the platform made the change is not known: the report says what it holds now.
       {page("PATCH", std::string("/v2/resource_instances/") + kProdGuid)}, "",
       "FAILED\n" + Unexpected(SandboxHost(), "text/html", notJson) +
           "\nprod-monitor now receives the platform metrics.\nThe platform may still apply the update later.\n\n",
       1},
      {"alerts answer a page", Session::Fresh, {"alert", "list", "-n", "prod-monitor"},
       {page("GET", "/api/alerts", {{"host", "us-south.localhost"}})}, "",
       "FAILED\n" + Unexpected("us-south.localhost", "text/html", notJson) + "\n\n", 1},
      {"alerts answer another document", Session::Fresh, {"alert", "list", "-n", "prod-monitor", "--output", "json"},
       {page("GET", "/api/alerts",
             {{"host", "us-south.localhost"}, {"body", R"({"items":[]})"}, {"content_type", "application/json"}})},
       "", "FAILED\n" + Unexpected("us-south.localhost", "application/json", "the answer has no \"alerts\" list") +
           "\n\n",
       1},
      {"alert API behind a failing proxy", Session::Fresh, {"alert", "list", "-n", "prod-monitor"},
       // Every attempt fails: a single 502 is retried and would succeed.
       {page("GET", "/api/alerts", {{"host", "us-south.localhost"}, {"status", 502}, {"count", -1}})}, "",
       // A limit the back-off cannot reach, so every attempt is made: with the
       // suite's two seconds the random back-off lets three or four fit.
       "FAILED\n502 Bad Gateway\n502 Bad Gateway after 4 attempts\n\n", 1, false, false,
       {{"CORVANCLOUD_HTTP_TIMEOUT", "30"}}},
  });
}

TEST_F(TruthfulOutcomes, CommandOutcomesAndStrictValues) {
  const std::string prompt =
      "You already have prod-monitor configured to receive platform metrics. Do you confirm to stop it? [y/N]> ";
  const std::string noInstance =
      std::string("FAILED\nNo instance found with name nope for targeted region us-south. ") + kSeeInstances + "\n\n";
  const std::string devTable =
      "Name          Region     State    Service Name     Platform Metrics   \n"
      "dev-monitor   us-south   active   ostrex-monitor      \n";
  Check({
      {"declined confirmation", Session::Fresh, {"platform-metrics-receiver", "-n", "dev-monitor"}, {},
       prompt + "n\nNothing was changed.\n", "", 0, false, false, {}, "n\n"},
      {"no instance of that name", Session::Fresh, {"alert", "list", "-n", "nope"}, {}, "", noInstance, 1},
      {"second update fails, receiver restored", Session::Fresh,
       {"platform-metrics-receiver", "-n", "dev-monitor", "--force"},
       {{{"method", "PATCH"},
         {"path", std::string("/v2/resource_instances/") + kDevGuid},
         {"status", 409},
         {"body", R"({"errors":[{"message":"the update was refused"}]})"}}},
       "", "FAILED\nthe update was refused\nprod-monitor receives the platform metrics again.\n\n", 1},
      {"output in capitals", Session::Fresh, {"service-instances", "--output", "JSON", "-r", "jp-tok", "-g", "all"},
       {}, "[\n  {\n", "", 0, true},
      {"quiet json is json", Session::Fresh, {"service-instances", "--quiet", "--output", "json", "-r", "jp-tok",
                                              "-g", "all"},
       {}, "[\n  {\n", "", 0, true},
      {"quiet false is not quiet", Session::Fresh, {"service-instances", "--quiet=false"}, {},
       "Listing service instances for us-south region and for Default resource group(s)...\nOK\n" + devTable, "", 0},
      {"unknown output in alert list", Session::Fresh, {"alert", "list", "-n", "prod-monitor", "--output", "xml"}, {},
       kUsageError, "invalid value \"xml\" for flag --output: use json, wide or tsv\n", 2, true, false, {}, "", true, true},
      {"enabled in capitals filters", Session::Fresh,
       {"alert", "list", "-n", "dev-monitor", "--enabled", "FALSE", "--output", "json"}, {}, "[]\n", "", 0},
      {"empty name", Session::Fresh, {"platform-metrics-receiver", "--name", ""}, {}, kUsageError,
       "invalid value \"\" for flag --name: a value is needed\n", 2, true, false, {}, "", true, true},
      {"empty region", Session::Fresh, {"alert", "list", "-n", "prod-monitor", "--region", ""}, {}, kUsageError,
       "invalid value \"\" for flag --region: a value is needed\n", 2, true, false, {}, "", true, true},
      {"no alert left is an empty list", Session::Fresh,
       {"alert", "list", "-n", "prod-monitor", "-s", "critical", "--output", "json"}, {}, "[]\n", "", 0},
  });
}

}  // namespace
}  // namespace monitoring::e2e
