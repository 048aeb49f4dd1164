// Instance names are not unique in an account. Each row sets up a platform
// where a name stands for two instances (in two resource groups, in two
// regions) or where the search answers a phrase match, runs one command,
// and compares the exit status, the terminal's bytes as `cat -v` shows
// them, the updates the platform received and the instance whose alerts
// were asked for: a command acts on the one instance the user meant, or
// refuses and lists the candidates.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <fstream>

#include "e2e/commands_fixture.hpp"

namespace monitoring::e2e {
namespace {

// The one account of the platform: every resource group, instance and user below belongs to it,
// and crnOf puts it into every CRN.
constexpr const char* kAccount = "5c2f8a1e4d7b4e0f9a3c6b1d2e8f7a90";
// Resource group IDs. Default is the account's default group in platform(), production holds one
// dev-monitor and prod-monitor, and lab holds no instance at all, so targeting lab gives no group
// in which a name is unique.
constexpr const char* kDefault = "0a1b2c3d4e5f40718293a4b5c6d7e8f9";
constexpr const char* kProduction = "1b2c3d4e5f60418293a4b5c6d7e8f9a0";
constexpr const char* kLab = "2c3d4e5f6071429304b5c6d7e8f9a0b1";

// dev-monitor twice, in two groups of one region; edge-monitor twice, in
// one group of two regions.
constexpr const char* kDevDefault = "aaaaaaaa-0000-4000-8000-000000000001";
// The GUIDs are what Updates and AlertsOf report, so each instance must have its own for a row to
// tell which instance was acted on.
constexpr const char* kDevProduction = "aaaaaaaa-0000-4000-8000-000000000002";
// The two edge-monitor instances share a name and the Default group and differ only in region.
constexpr const char* kEdgeUs = "aaaaaaaa-0000-4000-8000-000000000003";
constexpr const char* kEdgeEu = "aaaaaaaa-0000-4000-8000-000000000004";
constexpr const char* kProd = "aaaaaaaa-0000-4000-8000-000000000005";
// dev-monitor-old begins with dev-monitor, so a search matching the name as a phrase can answer
// it, and its own "old alert" would show if a command took it for dev-monitor.
constexpr const char* kOld = "aaaaaaaa-0000-4000-8000-000000000006";

// The CRN of an instance from its GUID and region, with the account in between;
// crnOf(kDevProduction, "us-south") is what the CRN row gives to --name.
std::string crnOf(const std::string& guid, const std::string& region) {
  return "crn:v1:corvan:public:ostrex-monitor:" + region + ":a/" + kAccount + ":" + guid + "::";
}

// One instance record. Its default_receiver parameter is true only when its GUID is among
// receivers, which is how a row picks the instances that receive the metrics at first.
nlohmann::json instance(const char* name, const char* guid, const char* region, const char* group,
                        const std::vector<std::string>& receivers) {
  const bool receiver = std::find(receivers.begin(), receivers.end(), guid) != receivers.end();
  return {{"guid", guid},           {"name", name},           {"region", region},
          {"account_id", kAccount}, {"resource_group_id", group}, {"parameters", {{"default_receiver", receiver}}}};
}

// Alerts differ only by name, so the expected alerts() table tells by name which instance's alerts
// were listed.
nlohmann::json alert(const std::string& name) {
  return {{"type", "MANUAL"}, {"name", name}, {"enabled", true}, {"severityLabel", "LOW"}, {"condition", "x > 1"}};
}

// The sandbox's whole data: one user whose API key the login uses, two regions, three groups and
// six instances. Alerts are keyed by instance GUID, and only the two dev-monitor instances and
// dev-monitor-old have any.
nlohmann::json platform(const std::vector<std::string>& receivers) {
  return {
      {"accounts", {{{"id", kAccount}, {"name", "Namesakes Account"}}}},
      {"users",
       {{{"api_key", "sandbox-demo-api-key"},
         {"iam_id", "CorvanID-270000DEMO"},
         {"email", "demo@sandbox.example"},
         {"account_id", kAccount}}}},
      {"regions", {"us-south", "eu-de"}},
      {"resource_groups",
       {{{"id", kDefault}, {"account_id", kAccount}, {"name", "Default"}, {"default", true}},
        {{"id", kProduction}, {"account_id", kAccount}, {"name", "production"}},
        {{"id", kLab}, {"account_id", kAccount}, {"name", "lab"}}}},
      {"instances",
       {instance("dev-monitor", kDevDefault, "us-south", kDefault, receivers),
        instance("dev-monitor", kDevProduction, "us-south", kProduction, receivers),
        instance("edge-monitor", kEdgeUs, "us-south", kDefault, receivers),
        instance("edge-monitor", kEdgeEu, "eu-de", kDefault, receivers),
        instance("prod-monitor", kProd, "us-south", kProduction, receivers),
        instance("dev-monitor-old", kOld, "us-south", kDefault, receivers)}},
      {"alerts",
       {{kDevDefault, {alert("default alert")}},
        {kDevProduction, {alert("production alert")}},
        {kOld, {alert("old alert")}}}},
  };
}

// A search answering only these instances of the platform, as a search that
// matches the name as a phrase would.
nlohmann::json searchAnswers(const std::vector<std::pair<const char*, const char*>>& namesAndGuids) {
  // An array from the start, so a call with no pairs still answers "items": [].
  nlohmann::json items = nlohmann::json::array();
  for (const auto& [name, guid] : namesAndGuids) {
    // Every answered item claims us-south, the Default group and default_receiver false, whatever
    // the platform holds for that instance.
    items.push_back({{"crn", crnOf(guid, "us-south")},
                     {"name", name},
                     {"region", "us-south"},
                     {"resource_group_id", kDefault},
                     {"doc", {{"guid", guid}, {"name", name}, {"resource_group_id", kDefault},
                              {"parameters", {{"default_receiver", false}}}}}});
  }
  // The answer is a fault on the search path with status 200, so its body replaces what the
  // sandbox would itself have found.
  return {{"method", "POST"}, {"path", "/v3/resources/search"}, {"status", 200},
          {"body", nlohmann::json{{"items", items}, {"limit", 10}}.dump()}};
}

// One case of the table: the platform to start, the login, the faults, one command and all that is
// expected of it. Rows are brace-initialized in field order, so rows that ask for no alerts leave
// alertsOf out.
struct Row {
  const char* name;
  std::vector<std::string> receivers;  // GUIDs of the instances that receive the metrics at first
  std::vector<std::string> login;      // flags of `corvancloud login`
  nlohmann::json targetedGroup;        // when an object: the host's ResourceGroup record after the login
  // Added after the login, so the login's own requests never meet them.
  std::vector<nlohmann::json> faults;
  std::vector<std::string> args;
  // The expected exit status of the command.
  int status;
  std::string out;  // cat -v of standard output
  std::string err;  // cat -v of standard error
  std::vector<std::string> updates;  // "guid=value" of every update, in order
  std::string alertsOf = "";         // the instance whose alerts were asked for, if any
};

class NamesThatAreNotUnique : public CommandsTest {
 protected:
  // Each run of the suite gets its own directory, named by the process ID, where every row writes
  // its platform.json.
  static void SetUpTestSuite() {
    suite_dir_ = std::filesystem::temp_directory_path() / ("monitoring-e2e-namesakes-" + std::to_string(getpid()));
    std::filesystem::create_directories(suite_dir_);
  }
  static void TearDownTestSuite() { std::filesystem::remove_all(suite_dir_); }
  // Empty: the fixture's setup happens in StartPlatform, once a sandbox for the row is running.
  void SetUp() override {}
  // Stops the sandbox of the last row before the base TearDown runs.
  void TearDown() override {
    if (sandbox_) sandbox_->Stop();
    sandbox_.reset();
    CommandsTest::TearDown();
  }

  // Each row gets a new sandbox, the previous one stopped first, so the updates and alert requests
  // a row checks are only its own.
  void StartPlatform(const Row& row) {
    if (sandbox_) sandbox_->Stop();
    const auto file = suite_dir_ / "platform.json";
    // The same file is overwritten for each row and written before the sandbox starts, which loads
    // it through --data.
    std::ofstream(file, std::ios::trunc) << platform(row.receivers).dump();
    sandbox_ = std::make_unique<SandboxProcess>();
    auto started = sandbox_->Start(suite_dir_.string(), {"--data", file.string()});
    ASSERT_TRUE(started) << started.error().message;
    // The base setup runs only now, after the row's sandbox exists.
    CommandsTest::SetUp();
    LogIn(row.login);
    // Replaces the host's ResourceGroup record after the login, so a row can target a group by a
    // record holding only a name, such as PRODUCTION with an empty GUID.
    if (row.targetedGroup.is_object()) SetHostValue("ResourceGroup", row.targetedGroup);
  }

  // Each PATCH under /v2/resource_instances/ becomes "guid=true" or "guid=false", in the order
  // recorded: the GUID is the path after that prefix, the value the body's
  // parameters.default_receiver, false when the body is not JSON or lacks it.
  std::vector<std::string> Updates() const {
    std::vector<std::string> updates;
    for (const auto& request : Recorded("PATCH", "/v2/resource_instances/")) {
      auto body = nlohmann::json::parse(request.value("body", ""), nullptr, false);
      const bool value = body.is_object() && body["parameters"].value("default_receiver", false);
      updates.push_back(request["path"].get<std::string>().substr(std::string("/v2/resource_instances/").size()) +
                        "=" + (value ? "true" : "false"));
    }
    return updates;
  }

  // The corvaninstanceid header of the last alerts request, or "" when none was made, which
  // matches Row's default for alertsOf.
  std::string AlertsOf() const {
    auto calls = Recorded("GET", "/api/alerts");
    return calls.empty() ? "" : calls.back()["headers"].value("corvaninstanceid", "");
  }

  // Rows run in order, each on its own platform; EXPECT rather than ASSERT lets one row's mismatch
  // still report the other fields and rows.
  void Check(const std::vector<Row>& rows) {
    for (const auto& row : rows) {
      SCOPED_TRACE(row.name);
      StartPlatform(row);
      for (const auto& fault : row.faults) AddFault(fault);
      auto run = Monitoring(row.args);
      EXPECT_FALSE(run.timed_out);
      EXPECT_EQ(run.status, row.status);
      EXPECT_EQ(CatV(run.out), row.out);
      EXPECT_EQ(CatV(run.err), row.err);
      EXPECT_EQ(Updates(), row.updates);
      EXPECT_EQ(AlertsOf(), row.alertsOf);
    }
  }
};

// An expected update in the form Updates produces: Is(kDevDefault, true) is that GUID followed by
// "=true".
std::string Is(const char* guid, bool value) { return std::string(guid) + "=" + (value ? "true" : "false"); }

// The success text of platform-metrics-receiver for the instance named.
std::string enabled(const char* name) {
  return std::string("OK\nPlatform Metrics for instance ") + name + " has been enabled.\n";
}

// The table of one alert: the Name column is as wide as the alert's name, but at least the
// header's four letters; "default alert" has 13 characters, so the header gets 9 spaces after Name
// and lines up with the row.
std::string alerts(const std::string& name) {
  const std::string pad(name.size() > 4 ? name.size() - 4 : 0, ' ');
  return "OK\nEnabled   Severity   Name" + pad + "   Condition   \nTrue      LOW        " + name + "   x > 1   \n";
}

// The refusal listing every candidate in the order given. The Name column widens by the name's
// length minus four, the GUID header is padded by 32 spaces to a GUID's 36 characters, and each
// group is padded to 14, the width of "Resource Group"; "production" gets 4 spaces.
std::string refusal(const std::string& name, const std::vector<std::array<std::string, 3>>& rows) {
  const std::string pad(name.size() - 4, ' ');
  std::string text = "FAILED\nMore than one instance is named " + name +
                     ". Choose one by giving its GUID or CRN to --name:\n"
                     "Name" + pad + "   GUID" + std::string(32, ' ') + "   Resource Group   Region   \n";
  for (const auto& [guid, group, region] : rows) {
    text += name + "   " + guid + "   " + group + std::string(14 - group.size(), ' ') + "   " + region + "   \n";
  }
  return text + "\n";
}

// What a command prints when no instance carries exactly that name in the targeted region.
std::string noInstance(const char* name, const char* region) {
  return std::string("FAILED\nNo instance found with name ") + name + " for targeted region " + region +
         ". Use corvancloud monitoring service-instances to get list of instance names\n\n";
}

// Each row targets a group or region at login, then expects either one instance acted on, shown by
// its update or alerts, or the refusal with no update and no alerts asked for.
TEST_F(NamesThatAreNotUnique, ACommandActsOnTheInstanceMeantOrRefuses) {
  const std::vector<std::string> byDefault = {"-g", "Default"};
  const std::vector<std::string> byLab = {"-g", "lab"};
  // Default is listed before production, and this text is expected wherever lab, which holds
  // neither dev-monitor, is targeted.
  const std::string twoGroups = refusal(
      "dev-monitor", {{{kDevDefault, "Default", "us-south"}, {kDevProduction, "production", "us-south"}}});
  // In the row where the namesake already receives, kDevProduction starts as receiver, so the
  // expected updates turn it off first and then turn kDevDefault on.
  Check({
      // Two instances of one name in two resource groups.
      {"two groups: the targeted group's instance is enabled", {}, byDefault, nullptr, {},
       {"platform-metrics-receiver", "-n", "dev-monitor"}, 0, enabled("dev-monitor"), "", {Is(kDevDefault, true)}},
      {"two groups: the other group targeted", {}, {"-g", "production"}, nullptr, {},
       {"platform-metrics-receiver", "-n", "dev-monitor"}, 0, enabled("dev-monitor"), "",
       {Is(kDevProduction, true)}},
      {"two groups: a group targeted by its name only", {}, byDefault,
       {{"GUID", ""}, {"Name", "PRODUCTION"}, {"State", ""}, {"Default", false}, {"QuotaID", ""}}, {},
       {"platform-metrics-receiver", "-n", "dev-monitor"}, 0, enabled("dev-monitor"), "",
       {Is(kDevProduction, true)}},
      {"two groups: the namesake in the other group is another receiver", {kDevProduction}, byDefault, nullptr, {},
       {"platform-metrics-receiver", "-n", "dev-monitor", "--force"}, 0,
       enabled("dev-monitor") + "dev-monitor (" + kDevProduction + ") no longer receives the platform metrics.\n", "",
       {Is(kDevProduction, false), Is(kDevDefault, true)}},
      {"two groups: a group holding neither targeted", {}, byLab, nullptr, {},
       {"platform-metrics-receiver", "-n", "dev-monitor", "--force"}, 1, "", twoGroups, {}},
      {"two groups: a dry run names the GUID", {kProd}, byDefault, nullptr, {},
       {"platform-metrics-receiver", "-n", "dev-monitor", "--dry-run"}, 0,
       std::string("dev-monitor (") + kDevDefault + ") would receive the platform metrics.\nprod-monitor (" + kProd +
           ") would stop receiving the platform metrics.\nNothing was changed: this was a dry run.\n",
       "", {}},
      {"two groups: the JSON outcome names the GUID", {}, byDefault, nullptr, {},
       {"platform-metrics-receiver", "-n", "dev-monitor", "--output", "json"}, 0,
       std::string("{\n  \"receiver\": {\n    \"name\": \"dev-monitor\",\n    \"guid\": \"") + kDevDefault +
           "\",\n    \"region\": \"us-south\"\n  },\n  \"previous\": null,\n  \"changed\": true,\n  \"dry_run\": "
           "false\n}\n",
       "", {Is(kDevDefault, true)}},
      {"two groups: a GUID chooses", {}, byLab, nullptr, {},
       {"platform-metrics-receiver", "-n", kDevProduction}, 0, enabled("dev-monitor"), "",
       {Is(kDevProduction, true)}},
      {"two groups: the alerts of the targeted group's instance", {}, byDefault, nullptr, {},
       {"alert", "list", "-n", "dev-monitor"}, 0, alerts("default alert"), "", {}, kDevDefault},
      {"two groups: alert list refuses", {}, byLab, nullptr, {}, {"alert", "list", "-n", "dev-monitor"}, 1, "",
       twoGroups, {}},
      {"two groups: a CRN chooses the alerts", {}, byLab, nullptr, {},
       {"alert", "list", "-n", crnOf(kDevProduction, "us-south")}, 0, alerts("production alert"), "", {},
       kDevProduction},
      {"two groups: a GUID chooses the alerts", {}, byLab, nullptr, {}, {"alert", "list", "-n", kDevDefault}, 0,
       alerts("default alert"), "", {}, kDevDefault},
      // Two instances of one name in two regions, in the same group.
      {"two regions: every region searched", {}, {"-g", "Default", "-r", ""}, nullptr, {},
       {"platform-metrics-receiver", "-n", "edge-monitor", "--force"}, 1, "",
       refusal("edge-monitor", {{{kEdgeUs, "Default", "us-south"}, {kEdgeEu, "Default", "eu-de"}}}), {}},
      {"two regions: one region named", {}, {"-g", "Default", "-r", ""}, nullptr, {},
       {"platform-metrics-receiver", "-n", "edge-monitor", "-r", "eu-de"}, 0, enabled("edge-monitor"), "",
       {Is(kEdgeEu, true)}},
      {"two regions: the GUID of one", {}, {"-g", "Default", "-r", ""}, nullptr, {},
       {"platform-metrics-receiver", "-n", kEdgeUs}, 0, enabled("edge-monitor"), "", {Is(kEdgeUs, true)}},
      // A search that matches the name as a phrase answers other names too.
      {"a phrase match is not the instance", {}, byDefault, nullptr, {searchAnswers({{"dev-monitor-old", kOld}})},
       {"alert", "list", "-n", "dev-monitor"}, 1, "", noInstance("dev-monitor", "us-south"), {}},
      {"a phrase match beside the instance", {}, byLab, nullptr,
       {searchAnswers({{"dev-monitor-old", kOld}, {"dev-monitor", kDevDefault}})},
       {"alert", "list", "-n", "dev-monitor"}, 0, alerts("default alert"), "", {}, kDevDefault},
      {"a phrase match is not the receiver", {}, byDefault, nullptr, {searchAnswers({{"dev-monitor-old", kOld}})},
       {"platform-metrics-receiver", "-n", "dev-monitor", "--force"}, 1, "", noInstance("dev-monitor", "us-south"),
       {}},
  });
}

}  // namespace
}  // namespace monitoring::e2e
