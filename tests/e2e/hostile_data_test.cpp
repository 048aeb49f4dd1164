// Every command against sandbox/data/hostile.json: names, states, service
// names and alert texts that try to drive the terminal (escape sequences,
// C0 and C1 controls, DEL, carriage returns, backspaces, forged rows,
// bidirectional overrides, 10 KB names) come out as plain visible text, and
// the JSON output still carries the exact values.
#include <fstream>
#include <set>

#include "e2e/commands_fixture.hpp"
#include "text/utf8_decode.hpp"

namespace monitoring::e2e {
namespace {

class HostileData : public CommandsTest {
 protected:
  static void SetUpTestSuite() {
    StartSuiteSandbox({"--data", std::string(MONITORING_SOURCE_DIR) + "/sandbox/data/hostile.json"});
  }
  void SetUp() override {
    CommandsTest::SetUp();
    LogIn({"-r", "us-south", "-g", "Default"});
  }

  static nlohmann::json Data() {
    std::ifstream in(std::string(MONITORING_SOURCE_DIR) + "/sandbox/data/hostile.json");
    return nlohmann::json::parse(in);
  }
};

// What `cat -v` would show as ^[ or M-^[ (ESC, C1, DEL), a bare carriage
// return, a raw bidirectional control or a byte that is not UTF-8: the first
// one found, or an empty text.
std::string FirstActiveCharacter(const std::string& out) {
  for (std::size_t i = 0; i < out.size();) {
    const auto c = static_cast<unsigned char>(out[i]);
    if (c == 0x1b) return "ESC at " + std::to_string(i);
    if (c == 0x7f) return "DEL at " + std::to_string(i);
    if (c == '\r') return "CR at " + std::to_string(i);
    if (c < 0x20 && c != '\n') return "control " + std::to_string(c) + " at " + std::to_string(i);
    const auto rune = text::DecodeRune(std::string_view(out).substr(i));
    if (!rune.valid) return "invalid UTF-8 at " + std::to_string(i);
    if (rune.rune >= 0x80 && rune.rune <= 0x9f) return "C1 at " + std::to_string(i);
    if ((rune.rune >= 0x202a && rune.rune <= 0x202e) || (rune.rune >= 0x2066 && rune.rune <= 0x2069)) {
      return "bidi control at " + std::to_string(i);
    }
    i += rune.size;
  }
  return "";
}

std::vector<std::string> Lines(const std::string& out) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end; (end = out.find('\n', start)) != std::string::npos; start = end + 1) {
    lines.push_back(out.substr(start, end - start));
  }
  return lines;
}

TEST_F(HostileData, TablesMessagesAndPromptsShowTheTextWithoutObeyingIt) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::string input;
    int status;
    std::size_t lines;  // of standard output
  } cases[] = {
      // progress line, OK, header, one row per us-south instance
      {"instances", {"service-instances"}, "", 0, 3 + 12},
      {"instances wide", {"service-instances", "--output", "wide"}, "", 0, 3 + 12},
      // OK, header, one row per alert
      {"alerts", {"alert", "list", "--name", "alerts-host", "--region", "us-south"}, "", 0, 2 + 5},
      // the question names the hostile receiver; "n" leaves everything as it
      // is and says so
      {"receiver prompt", {"platform-metrics-receiver", "--name", "plain-target", "--region", "us-south"}, "n\n", 0,
       2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto run = Monitoring(c.args, c.input);
    EXPECT_EQ(run.status, c.status) << run.err;
    EXPECT_EQ(FirstActiveCharacter(run.out), "");
    EXPECT_EQ(FirstActiveCharacter(run.err), "");
    auto lines = Lines(run.out);
    EXPECT_EQ(lines.size(), c.lines) << run.out;
    for (const auto& line : lines) {
      EXPECT_FALSE(line.starts_with("fake-monitor")) << "a forged row";
      EXPECT_FALSE(line.starts_with("True      HIGH       fake-alert")) << "a forged row";
    }
  }
  EXPECT_TRUE(Recorded("PATCH", "/v2/resource_instances/").empty());
}

TEST_F(HostileData, TheTableShowsEscapesAndMeasuresThem) {
  auto run = Monitoring({"service-instances"});
  ASSERT_EQ(run.status, 0) << run.err;
  auto lines = Lines(run.out);
  // The made-visible names are what the columns are measured by: every row's
  // Region column starts at the same place.
  const std::size_t region = lines[2].find("Region");
  ASSERT_NE(region, std::string::npos);
  for (std::size_t i = 3; i < lines.size(); ++i) EXPECT_EQ(lines[i].substr(region, 8), "us-south") << lines[i];
  EXPECT_NE(run.out.find("clear\\x1b[2J\\x1b[Hscreen"), std::string::npos);
  EXPECT_NE(run.out.find("forged\\nfake-monitor   us-south"), std::string::npos);
  EXPECT_NE(run.out.find("c1\\u009b2J\\u0085nel"), std::string::npos);
  EXPECT_NE(run.out.find("bidi\\u202eexe.tab"), std::string::npos);
  EXPECT_NE(run.out.find("active\\x1b[8m\\r\\n"), std::string::npos);
}

TEST_F(HostileData, JsonOutputParsesToTheExactNames) {
  const auto data = Data();
  std::set<std::string> instanceNames;
  for (const auto& instance : data["instances"]) instanceNames.insert(instance["name"].get<std::string>());
  std::set<std::string> alertNames;
  for (const auto& alert : data["alerts"]["11111111-0000-4000-8000-00000000000c"]) {
    alertNames.insert(alert["name"].get<std::string>());
  }
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::set<std::string> want;
  } cases[] = {
      {"instances", {"service-instances", "--output", "json"}, instanceNames},
      {"alerts", {"alert", "list", "--name", "alerts-host", "--region", "us-south", "--output", "json"}, alertNames},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto run = Monitoring(c.args);
    ASSERT_EQ(run.status, 0) << run.err;
    // JSON carries the exact values, with controls, DEL, C1 and the
    // bidirectional controls written as escapes.
    EXPECT_EQ(FirstActiveCharacter(run.out), "");
    auto parsed = nlohmann::json::parse(run.out, nullptr, false);
    ASSERT_TRUE(parsed.is_array()) << run.out.substr(0, 200);
    std::set<std::string> names;
    for (const auto& item : parsed) names.insert(item["name"].get<std::string>());
    EXPECT_EQ(names, c.want);
  }
}

// The trace shows whole answers, hostile names and all; JSON output carries
// them to the terminal as well: neither may hold a raw control or
// bidirectional byte, whether the trace goes to standard error or a file.
TEST_F(HostileData, NoTraceOrJSONOutputHoldsARawControlOrBidirectionalByte) {
  const std::filesystem::path file = config_home_ / "trace.log";
  // The receiver command is declined at its question: the suite's data stays as it is.
  const std::vector<std::pair<std::vector<std::string>, std::string>> commands = {
      {{"service-instances", "--output", "json"}, ""},
      {{"service-instances", "--all-regions", "--output", "json"}, ""},
      {{"service-instances"}, ""},
      {{"alert", "list", "--name", "alerts-host", "--region", "us-south", "--output", "json"}, ""},
      {{"alert", "list", "--name", "alerts-host", "--region", "us-south"}, ""},
      {{"platform-metrics-receiver", "--name", "plain-target", "--region", "us-south"}, "n\n"},
  };
  for (const auto& [args, input] : commands) {
    for (const std::string& trace : {std::string("true"), file.string()}) {
      SCOPED_TRACE(args.front() + " " + args.back() + " traced to " + trace);
      std::filesystem::remove(file);
      auto env = Environment();
      env["CORVANCLOUD_COLOR"] = "false";
      env["MONITORING_EAST_ASIAN_WIDTH"] = "0";
      env["CORVANCLOUD_TRACE"] = trace;
      auto run = RunProgram(PluginProgram(), args, env, input, std::chrono::seconds(60));
      EXPECT_EQ(run.status, 0) << run.err.substr(0, 400);
      EXPECT_NE((run.err + ReadConfigFile("trace.log")).find("RESPONSE:"), std::string::npos);
      EXPECT_EQ(FirstActiveCharacter(run.out), "");
      EXPECT_EQ(FirstActiveCharacter(run.err), "");
      EXPECT_EQ(FirstActiveCharacter(ReadConfigFile("trace.log")), "");
    }
  }
}

TEST_F(HostileData, AResourceGroupIDThatCouldWidenTheSearchIsRefused) {
  auto run = Monitoring({"service-instances", "-g", "sneaky"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err,
            "FAILED\nSomething went wrong. invalid resource group ID \"x OR doc.resource_group_id:*\": a resource "
            "group ID holds only letters, digits, \"-\" and \"_\"\n\n");
  EXPECT_TRUE(Recorded("POST", "/v3/resources/search").empty());
}

}  // namespace
}  // namespace monitoring::e2e
