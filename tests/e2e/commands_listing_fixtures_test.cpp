// The listings' output, byte for byte, against recorded fixtures: paged
// search answers (the sandbox's own pages and hand-made pages with awkward
// values) and alert answers, as tables, wide tables and JSON. The fixtures in
// tests/e2e/fixtures/listing were written by the listing code before its page
// decoding was rebuilt for speed; any change of output shows here.
//
// A missing fixture fails the test and leaves the actual output beside the
// build as <name>.actual, so a new case is recorded by copying that file after
// checking it by eye.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "e2e/commands_fixture.hpp"

namespace monitoring::e2e {
namespace {

const std::filesystem::path kFixtures = std::filesystem::path(MONITORING_SOURCE_DIR) / "tests/e2e/fixtures/listing";

// Three pages: full pages with cursors are followed, the short last one ends
// the walk. Values cover what a generic reader could meet: numbers of every
// form, nested and empty containers, nulls, escapes, HTML characters, line
// separators, wide and combining characters, duplicate keys (the last wins),
// keys that sort in byte order, documents of the wrong type, absent
// properties and a null "crn".
constexpr const char* kPage1 = R"json({"search_cursor":"c-1","limit":3,"items":[
{"crn":"crn:v1:one","name":"alpha & <beta>","region":"us-south","service_name":"ostrex-monitor","resource_id":"ostrex-monitor",
 "doc":{"guid":"g-1","id":"id-1","state":"active","parameters":{"default_receiver":true},"numbers":[0,-0,1,-1,1.5,0.1,1e21,1e20,1e-7,1e-6,123456789012345678901,12345678901234567890,-9223372036854775808,18446744073709551615,1E2,2.5e-3,-0.0,100000000000000000000000,3.141592653589793,5e-324,1.7976931348623157e308],
  "escapes":"quote \" backslash \\ slash \/ tab \t nl \n cr \r bs \b ff \f ctl \u0001 \u001f u2028 \u2028 u2029 \u2029 amp & lt < gt > surrogate \ud83d\ude00 nul \u0000",
  "nested":{"z":{"y":[{}],"x":[]},"a":null,"é":true,"Z":false,"_":"under","":"empty key","a\"b":"quoted key"},"last_operation":{"type":"create","state":"succeeded"}},
 "extra":{"b":[1,{"d":null,"c":"x"}],"a":"first"}},
{"crn":"crn:v1:two","name":"監視インスタンス","region":"jp-tok","service_name":"ostrex-monitor","resource_id":null,
 "doc":{"guid":"g-2","id":"id-2","state":"inactive","parameters":{"default_receiver":"true"}}},
{"crn":null,"name":"Überwachung-café","region":42,"service_name":true,
 "doc":{"guid":7,"id":"id-3","state":5,"parameters":[]}}
]})json";

constexpr const char* kPage2 = R"json({"items":[
{"crn":"crn:v1:four","name":"first","name":"dup-wins","region":1.5e300,"service_name":{"b":1,"a":[true,null,"s<>&"]},"resource_id":-0.0,
 "doc":{"guid":"g-4","state":"first","state":"provisioning","parameters":{"default_receiver":false,"default_receiver":true}}},
{"name":"e\u0301 cafe\u0301 👍🏽 ｆｕｌｌ","region":"eu-de","service_name":"ostrex-monitor","doc":"not an object"}
],"limit":2,"search_cursor":"c-2","ignored":{"deep":[1,2,3]}})json";

constexpr const char* kPage3 = R"json({"limit":1000,"search_cursor":"c-3","items":[
{"crn":"crn:v1:six","region":"us-east","service_name":"ostrex-monitor","doc":{"id":"","guid":"","state":"","parameters":{}}},
{"crn":"crn:v1:seven","name":"","region":"","service_name":"","resource_id":"","doc":null},
{"crn":"crn:v1:eight"}
]})json";

// Alerts with awkward members: a non-object element stays an empty alert,
// null members are as good as absent ones, labels in mixed case, duplicates.
constexpr const char* kAlerts = R"json({"alerts":[
{"type":"MANUAL","name":"CPU <90%> & more","enabled":true,"severityLabel":"HIGH","condition":"avg(cpu) > 90"},
5,
null,
{"type":null,"name":"null members","enabled":null,"severityLabel":null,"condition":null},
{"type":"EVENT","name":"Neustart – 監視","enabled":false,"severityLabel":"High","condition":"sep \"quoted\" \\ <&>"},
{"name":"dup","name":"dup wins","enabled":false,"enabled":true,"severityLabel":"low","severityLabel":"LOW","extra":{"x":1}},
{"type":"MANUAL","name":"info","enabled":true,"severityLabel":"info","condition":"x"},
{"type":"MANUAL","name":"blank label","enabled":true,"severityLabel":"","condition":"y"}
],"total":8})json";

// The same list with members of the wrong type in its fourth alert (a
// number for a text, a text for true or false, a list for a text): the
// answer is malformed and nothing of it is listed.
constexpr const char* kAlertsWithWrongTypes = R"json({"alerts":[
{"type":"MANUAL","name":"CPU <90%> & more","enabled":true,"severityLabel":"HIGH","condition":"avg(cpu) > 90"},
5,
null,
{"type":1,"name":"wrong types","enabled":"yes","severityLabel":["HIGH"],"condition":null},
{"type":"EVENT","name":"Neustart – 監視","enabled":false,"severityLabel":"High","condition":"sep \"quoted\" \\ <&>"}
],"total":5})json";

nlohmann::json SearchPage(const char* body) {
  return {{"method", "POST"}, {"path", "/v3/resources/search"}, {"action", "respond"},
          {"status", 200},    {"body", body},                   {"count", 1}};
}

nlohmann::json AlertsAnswer(const char* body) {
  return {{"method", "GET"}, {"path", "/api/alerts"}, {"host", "us-south.localhost"}, {"action", "respond"},
          {"status", 200},   {"body", body},          {"count", 1}};
}

std::optional<std::string> ReadFixture(const std::string& name) {
  std::ifstream in(kFixtures / name, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void ExpectFixture(const std::string& name, const std::string& actual) {
  auto expected = ReadFixture(name);
  if (!expected) {
    const auto path = std::filesystem::path(MONITORING_BINARY_DIR) / (name + ".actual");
    std::ofstream(path, std::ios::binary) << actual;
    ADD_FAILURE() << "no fixture " << name << "; the actual output is in " << path;
    return;
  }
  EXPECT_EQ(actual, *expected) << "fixture " << name;
}

class ListingFixtures : public CommandsTest {
 protected:
  // The sample platform plus seven generated instances and alerts; the first
  // search page holds five items, so the sandbox's own listing takes two pages.
  static void SetUpTestSuite() { StartSuiteSandbox({"--generate", "7", "--page-size", "5"}); }

  void SetUp() override {
    CommandsTest::SetUp();
    LogIn();
  }

  struct Case {
    const char* fixture;
    std::vector<nlohmann::json> faults;
    std::vector<std::string> args;
    // A listing that fails: its standard error and exit status (standard
    // output is still the fixture's).
    std::string err = "";
    int status = 0;
  };

  void Check(const std::vector<Case>& cases) {
    for (const auto& c : cases) {
      SCOPED_TRACE(c.fixture);
      ASSERT_TRUE(sandbox_->ClearFaults());
      for (const auto& fault : c.faults) AddFault(fault);
      auto run = Monitoring(c.args);
      EXPECT_EQ(run.status, c.status);
      EXPECT_EQ(run.err, c.err);
      ExpectFixture(c.fixture, run.out);
    }
    ASSERT_TRUE(sandbox_->ClearFaults());
  }
};

TEST_F(ListingFixtures, SandboxPagesOfAllInstances) {
  const std::vector<std::string> all{"service-instances", "--all-regions", "--arg"};
  auto with = [&](std::vector<std::string> extra) {
    std::vector<std::string> args = all;
    args.insert(args.end(), extra.begin(), extra.end());
    return args;
  };
  Check({
      {"sandbox-table.out", {}, all},
      {"sandbox-wide.out", {}, with({"--output", "wide"})},
      {"sandbox-json.out", {}, with({"--output", "json"})},
  });
}

TEST_F(ListingFixtures, HandMadePagesWithAwkwardValues) {
  const std::vector<nlohmann::json> pages{SearchPage(kPage1), SearchPage(kPage2), SearchPage(kPage3)};
  Check({
      {"awkward-table.out", pages, {"service-instances", "--all-regions", "--arg"}},
      {"awkward-quiet.out", pages, {"service-instances", "--all-regions", "--arg", "--quiet"}},
      {"awkward-wide.out", pages, {"service-instances", "--all-regions", "--arg", "--output", "wide"}},
      {"awkward-json.out", pages, {"service-instances", "--all-regions", "--arg", "--output", "json"}},
  });
}

TEST_F(ListingFixtures, GeneratedAlerts) {
  const std::vector<std::string> list{"alert", "list", "--name", "bench-monitor-000001", "--region", "eu-de"};
  auto with = [&](std::vector<std::string> extra) {
    std::vector<std::string> args = list;
    args.insert(args.end(), extra.begin(), extra.end());
    return args;
  };
  Check({
      {"generated-alerts-table.out", {}, list},
      {"generated-alerts-json.out", {}, with({"--output", "json"})},
      {"generated-alerts-filtered-json.out", {}, with({"--severity", "HIGH,low", "--enabled", "true", "--output", "json"})},
  });
}

TEST_F(ListingFixtures, AlertsWithAwkwardMembers) {
  const std::vector<std::string> list{"alert", "list", "--name", "prod-monitor"};
  auto with = [&](std::vector<std::string> extra) {
    std::vector<std::string> args = list;
    args.insert(args.end(), extra.begin(), extra.end());
    return args;
  };
  const std::vector<nlohmann::json> answer{AlertsAnswer(kAlerts)};
  auto malformed = [&](int position, const std::string& member, const std::string& wanted) {
    return "FAILED\nUnexpected answer from \"us-south.localhost:" + std::to_string(sandbox_->Port()) +
           "\" (status 200, content type \"application/json\"): alert " + std::to_string(position) +
           " of the list is malformed: its \"" + member + "\" is not " + wanted + "\n\n";
  };
  Check({
      {"awkward-alerts-table.out", answer, list},
      {"awkward-alerts-wide.out", answer, with({"--output", "wide"})},
      {"awkward-alerts-json.out", answer, with({"--output", "json"})},
      {"awkward-alerts-enabled-json.out", answer, with({"--enabled", "true", "--output", "json"})},
      {"awkward-alerts-disabled-table.out", answer, with({"--enabled", "false"})},
      {"awkward-alerts-severity-table.out", answer, with({"--severity", "high,,INFO"})},
      {"awkward-alerts-both-json.out", answer, with({"--severity", "low,high", "--enabled", "true", "--output", "json"})},
      {"awkward-alerts-none-json.out", answer, with({"--severity", "critical", "--output", "json"})},
      {"awkward-alerts-none-table.out", answer, with({"--severity", "critical"})},
      {"empty-alerts-json.out", {AlertsAnswer(R"({"alerts":[]})")}, with({"--output", "json"})},
      // A malformed alert fails the listing before anything of it is shown.
      {"wrong-types-alerts-table.out", {AlertsAnswer(kAlertsWithWrongTypes)}, list, malformed(4, "type", "a text"), 1},
      {"wrong-types-alerts-wide.out", {AlertsAnswer(kAlertsWithWrongTypes)}, with({"--output", "wide"}),
       malformed(4, "type", "a text"), 1},
      {"enabled-text-alerts-json.out",
       {AlertsAnswer(R"({"alerts":[{"name":"a","enabled":false},{"name":"b","enabled":"true"}]})")},
       with({"--output", "json"}), malformed(2, "enabled", "true or false"), 1},
      // An answer without the list is not an empty list: the listing fails.
      {"absent-alerts-json.out", {AlertsAnswer(R"({"other":[]})")}, with({"--output", "json"}),
       "FAILED\nUnexpected answer from \"us-south.localhost:" + std::to_string(sandbox_->Port()) +
           "\" (status 200, content type \"application/json\"): the answer has no \"alerts\" list\n\n",
       1},
  });
}

// A stray byte in one name, or half of a surrogate pair left by a service
// that cut a name in the middle of an emoji, stands for U+FFFD as Go reads
// it; every other item is listed as usual. The sandbox sends each \xNN of
// these answers as that raw byte.
constexpr const char* kBadCharacterPage = R"json({"limit":5,"items":[
{"crn":"crn:v1:bad-1","name":"stray\xffbyte","region":"us-south","service_name":"ostrex-monitor","resource_id":"r-1",
 "doc":{"guid":"g-1","id":"id-1","state":"active","parameters":{"default_receiver":true}}},
{"crn":"crn:v1:bad-2","name":"cut emoji \ud83d","region":"us-south","service_name":"ostrex-monitor","resource_id":"r-2",
 "doc":{"guid":"g-2","id":"id-2","state":"active"}},
{"crn":"crn:v1:fine","name":"plain","region":"eu-de","service_name":"ostrex-monitor","doc":{"state":"inactive"}}
]})json";

constexpr const char* kBadCharacterAlerts = R"json({"alerts":[
{"type":"MANUAL","name":"cpu\xffhigh","enabled":true,"severityLabel":"high","condition":"x"},
{"type":"MANUAL","name":"half \udd1e","enabled":false,"severityLabel":"low","condition":"y"},
{"type":"MANUAL","name":"fine","enabled":true,"severityLabel":"info","condition":"z"}
],"total":3})json";

TEST_F(ListingFixtures, OneBadCharacterDoesNotSinkTheListing) {
  nlohmann::json page = SearchPage(kBadCharacterPage);
  page["action"] = "invalid_utf8";
  nlohmann::json alerts = AlertsAnswer(kBadCharacterAlerts);
  alerts["action"] = "invalid_utf8";
  const std::vector<std::string> list{"service-instances", "--all-regions", "--arg"};
  const std::vector<std::string> alertList{"alert", "list", "--name", "prod-monitor"};
  auto with = [](std::vector<std::string> args, std::vector<std::string> extra) {
    args.insert(args.end(), extra.begin(), extra.end());
    return args;
  };
  Check({
      {"bad-character-table.out", {page}, list},
      {"bad-character-wide.out", {page}, with(list, {"--output", "wide"})},
      {"bad-character-json.out", {page}, with(list, {"--output", "json"})},
      {"bad-character-alerts-table.out", {alerts}, alertList},
      {"bad-character-alerts-json.out", {alerts}, with(alertList, {"--output", "json"})},
  });
  // What the fixtures hold, said plainly: each bad piece is one U+FFFD.
  for (const char* fixture : {"bad-character-table.out", "bad-character-json.out"}) {
    SCOPED_TRACE(fixture);
    const std::string out = ReadFixture(fixture).value_or("");
    EXPECT_NE(out.find("stray\xef\xbf\xbd" "byte"), std::string::npos);
    EXPECT_NE(out.find("cut emoji \xef\xbf\xbd"), std::string::npos);
    EXPECT_NE(out.find("plain"), std::string::npos);
  }
  for (const char* fixture : {"bad-character-alerts-table.out", "bad-character-alerts-json.out"}) {
    SCOPED_TRACE(fixture);
    const std::string out = ReadFixture(fixture).value_or("");
    EXPECT_NE(out.find("cpu\xef\xbf\xbdhigh"), std::string::npos);
    EXPECT_NE(out.find("half \xef\xbf\xbd"), std::string::npos);
    EXPECT_NE(out.find("fine"), std::string::npos);
  }
}

}  // namespace
}  // namespace monitoring::e2e
