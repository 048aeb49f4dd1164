// alert list against the sandbox's sample platform: the instance lookup, the
// regional alert API, both filters with their exact splitting rules, the table
// and JSON forms, and the failures of each step.
#include <gtest/gtest.h>

#include <array>

#include "e2e/commands_fixture.hpp"

namespace monitoring::e2e {
namespace {

// The guid the sample platform gives prod-monitor. The alert request must carry it in its
// corvaninstanceid header, and the region-less test puts it into hand-made search answers.
constexpr const char* kProdGuid = "7f3a9c2e-1b4d-4e8f-a6c0-2d5b8e1f4a70";
constexpr const char* kDevGuid = "2e8b4d6f-3a5c-4f7e-9b1d-6c8e0a2f4b61";

// prod-monitor's five alerts, in the order the service returns them.
constexpr const char* kAllAlerts =
    "Enabled   Severity   Name                        Condition   \n"
    "True      HIGH       CPU above 90%               avg(cpu.used.percent) > 90   \n"
    "True      MEDIUM     Memory & swap pressure      avg(memory.used.percent) > 80 && avg(swap.used.percent) > 10   \n"
    "False     LOW        Disk <10% free              min(fs.free.percent) < 10   \n"
    "True      INFO       Neustart erkannt – Knoten   count(event.restart) > 0   \n"
    "False     High       応答時間の悪化              histogram_quantile(0.99, http_latency) > 2   \n";
// Only the two HIGH-labelled alerts, matched by --severity high whatever their letter case. Rows
// keep the service's order, and the Name column narrows to the widest name that is left rather
// than keeping the width of the full list.
constexpr const char* kHighAlerts =
    "Enabled   Severity   Name             Condition   \n"
    "True      HIGH       CPU above 90%    avg(cpu.used.percent) > 90   \n"
    "False     High       応答時間の悪化   histogram_quantile(0.99, http_latency) > 2   \n";
// Both filters together: --enabled false keeps the Disk and 応答時間の悪化 alerts, and the severity list
// HIGH,low keeps both of them because each label matches one piece regardless of case.
constexpr const char* kDisabledHighOrLow =
    "Enabled   Severity   Name             Condition   \n"
    "False     LOW        Disk <10% free   min(fs.free.percent) < 10   \n"
    "False     High       応答時間の悪化   histogram_quantile(0.99, http_latency) > 2   \n";
// What " high, low,," becomes once each piece is trimmed and the two empty pieces are dropped: the
// HIGH, LOW and High rows.
constexpr const char* kHighOrLow =
    "Enabled   Severity   Name             Condition   \n"
    "True      HIGH       CPU above 90%    avg(cpu.used.percent) > 90   \n"
    "False     LOW        Disk <10% free   min(fs.free.percent) < 10   \n"
    "False     High       応答時間の悪化   histogram_quantile(0.99, http_latency) > 2   \n";
// The three alerts whose Enabled column is True, in service order; the MEDIUM row is the widest,
// so the Name column keeps its full-list width.
constexpr const char* kEnabled =
    "Enabled   Severity   Name                        Condition   \n"
    "True      HIGH       CPU above 90%               avg(cpu.used.percent) > 90   \n"
    "True      MEDIUM     Memory & swap pressure      avg(memory.used.percent) > 80 && avg(swap.used.percent) > 10   \n"
    "True      INFO       Neustart erkannt – Knoten   count(event.restart) > 0   \n";
// --enabled true drops the two disabled alerts and High,low drops MEDIUM and INFO, so only CPU
// above 90% survives both filters.
constexpr const char* kEnabledHighOrLow =
    "Enabled   Severity   Name            Condition   \n"
    "True      HIGH       CPU above 90%   avg(cpu.used.percent) > 90   \n";

// Each test starts logged in with the demo key, and LogIn clears the sandbox's recorded requests
// afterwards, so the recorded requests hold only what the listing itself sent.
class AlertListCommand : public CommandsTest {
 protected:
  void SetUp() override {
    CommandsTest::SetUp();
    LogIn();
  }

  // Runs the plugin as "alert list" followed by the given flags, with colours and East Asian
  // widths fixed by Monitoring.
  ProgramResult List(const std::vector<std::string>& flags) const {
    std::vector<std::string> args{"alert", "list"};
    args.insert(args.end(), flags.begin(), flags.end());
    return Monitoring(args);
  }

  // A search answer holding the given (name, region, guid) items.
  static nlohmann::json SearchAnswer(const std::vector<std::array<std::string, 3>>& items) {
    nlohmann::json list = nlohmann::json::array();
    for (const auto& [name, region, guid] : items) {
      list.push_back({{"crn", "crn:" + guid},
                      {"name", name},
                      {"region", region},
                      {"doc", {{"guid", guid}, {"name", name}}}});
    }
    return {{"status", 200}, {"method", "POST"}, {"path", "/v3/resources/search"},
            {"body", nlohmann::json{{"items", list}, {"limit", 10}}.dump()}};
  }
};

// Every case here succeeds against the unfaulted sandbox. The progress line appears only with
// --output wide, flag values are matched regardless of case, and "all" anywhere in the severity
// list turns that filter off.
TEST_F(AlertListCommand, FiltersAndOutputForms) {
  const std::string progress = "Listing alerts for prod-monitor under us-south region...\n";
  struct Case {
    const char* name;
    std::vector<std::string> flags;
    std::string out;
  } cases[] = {
      {"no filters and no output flag", {}, std::string("OK\n") + kAllAlerts},
      {"wide prints the progress line", {"--output", "wide"}, progress + "OK\n" + kAllAlerts},
      {"output in capitals", {"--output", "WIDE"}, progress + "OK\n" + kAllAlerts},
      {"enabled in any letter case", {"--enabled", "TRUE"}, std::string("OK\n") + kEnabled},
      {"all first does not filter", {"--severity", "all,high"}, std::string("OK\n") + kAllAlerts},
      {"all later does not filter either", {"-s", "high,ALL"}, std::string("OK\n") + kAllAlerts},
      {"pieces are trimmed and empty ones dropped", {"--severity", " high, low,,"}, std::string("OK\n") + kHighOrLow},
      {"only high", {"--severity", "high"}, std::string("OK\n") + kHighAlerts},
      {"enabled true with severities in any case", {"--enabled", "true", "--severity", "High,low"},
       std::string("OK\n") + kEnabledHighOrLow},
      {"enabled false with severities in any case", {"-e", "false", "-s", "HIGH,low"},
       std::string("OK\n") + kDisabledHighOrLow},
      {"filters leave nothing", {"--severity", "critical"}, "OK\nNo alerts found.\n"},
      {"json of nothing left is an empty list", {"--severity", "critical", "--output", "Json"}, "[]\n"},
      {"json keeps ampersands and angle brackets",
       {"--enabled", "true", "--severity", "medium", "--output", "json"},
       "[\n"
       "  {\n"
       "    \"type\": \"MANUAL\",\n"
       "    \"name\": \"Memory & swap pressure\",\n"
       "    \"enabled\": true,\n"
       "    \"severityLabel\": \"MEDIUM\",\n"
       "    \"condition\": \"avg(memory.used.percent) > 80 && avg(swap.used.percent) > 10\"\n"
       "  }\n"
       "]\n"},
  };
  // Each case adds --name prod-monitor ahead of its own flags, so the lookup and the region
  // (us-south from the login) are the same throughout.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> flags{"--name", "prod-monitor"};
    flags.insert(flags.end(), c.flags.begin(), c.flags.end());
    auto run = List(flags);
    // Exit status 0 and an empty standard error are required for every case, including the ones
    // where the filters leave no alert at all.
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out, c.out);
  }
}

// Überwachung-café exists in eu-de but has no alerts. JSON then prints an empty array, and the
// table prints OK followed by the "No alerts found." line, the same as when filters remove every
// row.
TEST_F(AlertListCommand, AnInstanceWithoutAlertsListsAnEmptyArray) {
  auto json = List({"--name", "Überwachung-café", "--region", "eu-de", "--output", "json"});
  EXPECT_EQ(json.status, 0) << json.err;
  EXPECT_EQ(json.out, "[]\n");
  auto table = List({"-n", "Überwachung-café", "-r", "eu-de"});
  EXPECT_EQ(table.out, "OK\nNo alerts found.\n");
}

// One search is sent, scoped to the monitoring service, the targeted region and the quoted name;
// the space after "region:" is part of the expected text. The single alert call goes to the
// region's host, carrying the instance guid, a Bearer token and no query string.
TEST_F(AlertListCommand, FindsTheInstanceByNameAndAsksItsRegionsAlertApi) {
  auto run = List({"--name", "prod-monitor"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(SearchQueries(),
            std::vector<std::string>{"(service_name:ostrex-monitor AND region: us-south AND name:\"prod-monitor\")"});
  auto calls = Recorded("GET", "/api/alerts");
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0]["host"], "us-south.localhost");
  EXPECT_EQ(calls[0]["headers"].value("corvaninstanceid", ""), kProdGuid);
  EXPECT_TRUE(calls[0]["headers"].value("authorization", "").starts_with("Bearer sha256:"));
  EXPECT_TRUE(calls[0]["query"].empty());
}

// Each case exits with status 2 and puts its reason on standard error and the usage text on
// standard output. The flag is named as typed (-e or --enabled). A missing --name is reported even
// when other flags are valid.
TEST_F(AlertListCommand, MissingOrInvalidValuesAreUsageErrors) {
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{}, "required flag not given: --name"},
      {{"--name", ""}, "invalid value \"\" for flag --name: a value is needed"},
      {{"--severity", "high"}, "required flag not given: --name"},
      {{"-n", "prod-monitor", "--region", ""}, "invalid value \"\" for flag --region: a value is needed"},
      {{"-n", "prod-monitor", "--output", "xml"}, "invalid value \"xml\" for flag --output: use json, wide or tsv"},
      {{"-n", "prod-monitor", "-e", "maybe"}, "invalid value \"maybe\" for flag -e: use true or false"},
      {{"-n", "prod-monitor", "--enabled", "yes"}, "invalid value \"yes\" for flag --enabled: use true or false"},
  };
  for (const auto& [flags, reason] : cases) {
    SCOPED_TRACE(reason);
    auto run = List(flags);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err, reason + "\n");
    EXPECT_TRUE(run.out.starts_with(kUsageError)) << run.out;
    EXPECT_NE(run.out.find("corvancloud monitoring alert list --name NAME"), std::string::npos) << run.out;
  }
  // A usage error must stop the command before the search or the alert API is contacted.
  EXPECT_TRUE(sandbox_->Requests().empty());
}

// Each failing step exits with status 1 and writes "FAILED", the reason and a blank line to
// standard error. alertCalls and searches show how far the command got before stopping.
TEST_F(AlertListCommand, FailuresOfEachStep) {
  const std::string progress = "Listing alerts for prod-monitor under us-south region...\n";
  const std::string port = std::to_string(sandbox_->Port());
  const nlohmann::json onAlerts = {{"method", "GET"}, {"path", "/api/alerts"}, {"host", "us-south.localhost"}};
  // Copies the base fault and merges the extra members into it, with the extra ones taking
  // precedence, so every alert-API fault keeps the same method, path and host.
  auto with = [](nlohmann::json fault, const nlohmann::json& extra) {
    fault.update(extra);
    return fault;
  };
  struct Case {
    const char* name;
    std::vector<nlohmann::json> faults;
    std::vector<std::string> flags;
    std::string out;
    std::string err;
    int status;
    std::size_t alertCalls;
    // Defaults to one search, so only the malformed-region case, where nothing is sent, has to
    // give this count.
    std::size_t searches = 1;
  } cases[] = {
      {"no instance of that name", {}, {"--name", "nope"}, "",
       std::string("FAILED\nNo instance found with name nope for targeted region us-south. ") + kSeeInstances + "\n\n",
       1, 0},
      {"the instance is in another region", {}, {"--name", "prod-monitor", "--region", "eu-de"}, "",
       std::string("FAILED\nNo instance found with name prod-monitor for targeted region eu-de. ") + kSeeInstances +
           "\n\n",
       1, 0},
      {"the search fails",
       {{{"method", "POST"}, {"path", "/v3/resources/search"}, {"status", 500},
         {"body", R"({"errors":[{"message":"search broke"}]})"}}},
       {"--name", "prod-monitor"}, "", "FAILED\nsearch broke\n\n", 1, 0},
      {"the alert API refuses the token",
       {with(onAlerts, {{"status", 401},
                                          {"body", R"({"timestamp":"2024-01-01T00:00:00Z","status":"401",)"
                                                   R"("error":"Unauthorized","message":"token expired",)"
                                                   R"("path":"/api/alerts"})"}})},
       {"--name", "prod-monitor", "--output", "wide"}, progress, "FAILED\nUnauthorized\n\n", 1, 1},
      {"the alert API fails without a JSON body",
       {with(onAlerts, {{"action", "non_json"}, {"status", 500}})},
       {"--name", "prod-monitor"}, "", "FAILED\n500 Internal Server Error\n\n", 1, 1},
      {"the alert API answers 200 without JSON",
       {with(onAlerts, {{"action", "non_json"}, {"status", 200}})},
       {"--name", "prod-monitor"}, "",
       "FAILED\nUnexpected answer from \"us-south.localhost:" + port +
           "\" (status 200, content type \"application/json\"): the body is not valid JSON\n\n",
       1, 1},
      // The region ends up in the alert API's host name and in the search
      // query, so a name that could change either is refused before any request.
      {"a region that cannot be a host name", {},
       {"--name", "prod-monitor", "--region", "us south"},
       "Malformed URL:  parse \"https://us south.localhost:" + port + "\": invalid character \" \" in host name\n",
       "FAILED\nparse \"https://us south.localhost:" + port + "\": invalid character \" \" in host name\n\n", 1,
       0, 0},
  };
  // The faults and recorded requests are cleared before each case, so one case's fault cannot
  // answer the next case's request and the request counts stay per case.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(sandbox_->ClearFaults());
    ASSERT_TRUE(sandbox_->ClearRequests());
    for (const auto& fault : c.faults) AddFault(fault);
    auto run = List(c.flags);
    EXPECT_EQ(run.out, c.out);
    EXPECT_EQ(run.err, c.err);
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(Recorded("GET", "/api/alerts").size(), c.alertCalls);
    EXPECT_EQ(SearchQueries().size(), c.searches);
  }
}

// With no targeted region and no --region, alert list takes the region as
// the other commands do: every region. The instance is searched for in all
// of them and its alerts come from the alert API of the region the answer
// names for it, which is checked as a region typed by the user would be.
TEST_F(AlertListCommand, WithoutATargetedRegionEveryRegionIsSearched) {
  // Logging in with an empty region leaves no targeted region, so the search asks for "region:*"
  // and the not-found message reports the region as "all".
  LogIn({"-r", ""});
  const std::string port = std::to_string(sandbox_->Port());
  const std::string query = "(service_name:ostrex-monitor AND region:* AND name:\"prod-monitor\")";
  struct Case {
    const char* name;
    std::vector<nlohmann::json> faults;
    std::string out;
    std::string err;
    int status;
    std::vector<std::string> alertHosts;
  } cases[] = {
      {"found in its region", {},
       std::string("Listing alerts for prod-monitor under us-south region...\nOK\n") + kAllAlerts, "", 0,
       {"us-south.localhost"}},
      {"found nowhere", {SearchAnswer({})}, "",
       std::string("FAILED\nNo instance found with name prod-monitor for targeted region all. ") + kSeeInstances +
           "\n\n",
       1, {}},
      {"the answer names a region that cannot be a host name", {SearchAnswer({{"prod-monitor", "us south", kProdGuid}})},
       "Malformed URL:  parse \"https://us south.localhost:" + port + "\": invalid character \" \" in host name\n",
       "FAILED\nparse \"https://us south.localhost:" + port + "\": invalid character \" \" in host name\n\n", 1, {}},
      {"the answer names no region", {SearchAnswer({{"prod-monitor", "", kProdGuid}})}, "",
       std::string("FAILED\nthe search named no region for the instance \"") + kProdGuid + "\"\n\n", 1, {}},
  };
  // Every case sends exactly one search with the same query. The alert hosts show whether the
  // region taken from the search answer reached the alert API; a malformed or empty region means
  // no alert request is made.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(sandbox_->ClearFaults());
    ASSERT_TRUE(sandbox_->ClearRequests());
    for (const auto& fault : c.faults) AddFault(fault);
    auto run = List({"--name", "prod-monitor", "--output", "wide"});
    EXPECT_EQ(run.out, c.out);
    EXPECT_EQ(run.err, c.err);
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(SearchQueries(), std::vector<std::string>{query});
    std::vector<std::string> hosts;
    // A recorded request without a host becomes "<no host>", so the mismatch is visible in the
    // failure output instead of being silently skipped.
    for (const auto& request : Recorded("GET", "/api/alerts")) hosts.push_back(request.value("host", "<no host>"));
    EXPECT_EQ(hosts, c.alertHosts);
  }
}

}  // namespace
}  // namespace monitoring::e2e
