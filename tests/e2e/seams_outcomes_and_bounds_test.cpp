// Updates whose outcome nobody knows, and the bounds of what a run reads and
// waits for: each row sets up the platform (a fault, a setting), runs one
// command and compares the terminal's bytes as `cat -v` shows them, the exit
// status and the updates the platform received.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <regex>

#include "e2e/commands_fixture.hpp"

namespace monitoring::e2e {
namespace {

constexpr const char* kAccount = "5c2f8a1e4d7b4e0f9a3c6b1d2e8f7a90";
constexpr const char* kGroup = "0a1b2c3d4e5f40718293a4b5c6d7e8f9";
constexpr const char* kProd = "7f3a9c2e-1b4d-4e8f-a6c0-2d5b8e1f4a70";
constexpr const char* kDev = "2e8b4d6f-3a5c-4f7e-9b1d-6c8e0a2f4b61";
constexpr const char* kEu = "c5d7f9b1-6e8a-4b2d-9f4c-1a3b5d7f9c43";
constexpr const char* kSearch = "/v3/resources/search";
constexpr const char* kUpdate = "/v2/resource_instances/";

nlohmann::json Instance(const std::string& name, const std::string& guid, const std::string& region, bool receiver) {
  return {{"guid", guid},       {"name", name},          {"region", region},
          {"account_id", kAccount}, {"resource_group_id", kGroup}, {"parameters", {{"default_receiver", receiver}}}};
}

// prod-monitor (us-south) and eu-monitor (eu-de) receive the platform
// metrics; dev-monitor (us-south) does not.
nlohmann::json Platform() {
  return {{"accounts", {{{"id", kAccount}, {"name", "Seams Account"}}}},
          {"users",
           {{{"api_key", "sandbox-demo-api-key"},
             {"iam_id", "CorvanID-270000DEMO"},
             {"email", "demo@sandbox.example"},
             {"account_id", kAccount}}}},
          {"regions", {"us-south", "eu-de"}},
          {"resource_groups", {{{"id", kGroup}, {"account_id", kAccount}, {"name", "Default"}, {"default", true}}}},
          {"instances",
           {Instance("prod-monitor", kProd, "us-south", true), Instance("dev-monitor", kDev, "us-south", false),
            Instance("eu-monitor", kEu, "eu-de", true)}}};
}

struct Row {
  const char* name;
  std::vector<nlohmann::json> faults;
  std::vector<std::string> args;
  std::map<std::string, std::string> env;  // on top of the sandbox's
  int hostTimeout;                         // the host's HTTPTimeout in seconds
  std::string out;                         // cat -v of standard output
  std::string err;                         // cat -v of standard error
  int status;
  std::vector<std::string> updates;  // "guid=value" of every update, in order
  std::size_t searches;
};

class SeamsOutcomesAndBounds : public CommandsTest {
 protected:
  static void SetUpTestSuite() {
    suite_dir_ = std::filesystem::temp_directory_path() / ("monitoring-e2e-seams-" + std::to_string(getpid()));
    std::filesystem::create_directories(suite_dir_);
  }
  static void TearDownTestSuite() { std::filesystem::remove_all(suite_dir_); }
  void SetUp() override {}
  void TearDown() override {
    if (sandbox_) sandbox_->Stop();
    sandbox_.reset();
    CommandsTest::TearDown();
  }

  // A fresh platform (updates change it) and a session logged in to it.
  void StartPlatform() {
    if (sandbox_) sandbox_->Stop();
    const auto file = suite_dir_ / "platform.json";
    std::ofstream(file, std::ios::trunc) << Platform().dump();
    sandbox_ = std::make_unique<SandboxProcess>();
    auto started = sandbox_->Start(suite_dir_.string(), {"--data", file.string()});
    ASSERT_TRUE(started) << started.error().message;
    CommandsTest::SetUp();
    LogIn();
  }

  ProgramResult Run(const std::vector<std::string>& args, const std::map<std::string, std::string>& extra) const {
    auto env = Environment();
    env["CORVANCLOUD_COLOR"] = "false";
    env["MONITORING_EAST_ASIAN_WIDTH"] = "0";
    for (const auto& [key, value] : extra) env[key] = value;
    return RunProgram(PluginProgram(), args, env, "", std::chrono::seconds(60));
  }

  std::vector<std::string> Updates() const {
    std::vector<std::string> updates;
    for (const auto& request : Recorded("PATCH", kUpdate)) {
      auto body = nlohmann::json::parse(request.value("body", ""), nullptr, false);
      const bool value = body.is_object() && body["parameters"].value("default_receiver", false);
      updates.push_back(request["path"].get<std::string>().substr(std::string(kUpdate).size()) + "=" +
                        (value ? "true" : "false"));
    }
    return updates;
  }

  void Check(const std::vector<Row>& rows) {
    for (const auto& row : rows) {
      SCOPED_TRACE(row.name);
      StartPlatform();
      SetHostValue("HTTPTimeout", row.hostTimeout);
      for (const auto& fault : row.faults) AddFault(fault);
      auto run = Run(row.args, row.env);
      EXPECT_FALSE(run.timed_out);
      EXPECT_EQ(CatV(run.out), row.out);
      EXPECT_EQ(CatV(run.err), row.err);
      EXPECT_EQ(run.status, row.status);
      EXPECT_EQ(Updates(), row.updates);
      EXPECT_EQ(Recorded("POST", kSearch).size(), row.searches);
    }
  }
};

std::string Is(const char* guid, bool value) { return std::string(guid) + "=" + (value ? "true" : "false"); }

nlohmann::json OnUpdateOf(const char* guid, nlohmann::json fault) {
  fault["method"] = "PATCH";
  fault["path"] = std::string(kUpdate) + guid;
  return fault;
}

// An update that may have been made is never answered with another update on
// a guess: the instances are read again, each from the resource controller
// (not the search index, which can lag), and the report says what is true,
// and that an update not seen made may still be.
TEST_F(SeamsOutcomesAndBounds, AnUpdateWhoseOutcomeIsUnknownIsReadBackNeverUndone) {
  const std::vector<std::string> force = {"platform-metrics-receiver", "-n", "dev-monitor", "--force"};
  const std::string timedOut = "FAILED\nthe request to " + SandboxHost() + " timed out after 2 seconds\n";
  // An answer cut short: curl with OpenSSL counts the bytes it still
  // expected; with Schannel (the Windows program) it says the peer failed.
  const auto cut = [](int remaining) {
    return PluginIsWindows() ? std::string("Failure when receiving data from the peer")
                             : "transfer closed with " + std::to_string(remaining) + " bytes remaining to read";
  };
  const std::string devNow = "dev-monitor now receives the platform metrics.\n\n";
  const std::string mayStill = "The platform may still apply the update later.\n\n";
  Check({
      {"the enabling answer is late, the platform made the change",
       {OnUpdateOf(kDev, {{"action", "delay"}, {"delay_ms", 3500}, {"apply", true}})}, force, {}, 2, "",
       timedOut + devNow, 1, {Is(kProd, false), Is(kDev, true)}, 1},
      {"the enabling answer is cut, the platform made the change",
       {OnUpdateOf(kDev, {{"action", "truncate"}, {"apply", true}})}, force, {}, 10, "",
       "FAILED\n" + cut(37) + "\n" + devNow, 1, {Is(kProd, false), Is(kDev, true)},
       1},
      {"the enabling answer passes the size limit, the platform made the change",
       {OnUpdateOf(kDev, {{"action", "huge_body"}, {"size", 4 << 20}, {"apply", true}})}, force,
       {{"MONITORING_MAX_RESPONSE_BYTES", "1048576"}}, 10, "",
       "FAILED\nthe answer of " + SandboxHost() + " is larger than the limit of 1048576 bytes (MONITORING_MAX_RESPONSE_BYTES); "
       "the transfer was stopped\n" +
           devNow,
       1, {Is(kProd, false), Is(kDev, true)}, 1},
      {"the enabling answer is lost, the platform did not make the change",
       {OnUpdateOf(kDev, {{"action", "close"}})}, force, {}, 10, "",
       "FAILED\n" + cut(64) + "\nNo instance receives the platform metrics now.\n" + mayStill,
       1, {Is(kProd, false), Is(kDev, true)}, 1},
      {"all regions: two receivers now",
       {OnUpdateOf(kDev, {{"action", "delay"}, {"delay_ms", 3500}, {"apply", true}})},
       {"platform-metrics-receiver", "-n", "dev-monitor", "-r", "all", "--force"}, {}, 2, "",
       timedOut + "These instances now receive the platform metrics: dev-monitor, eu-monitor.\n\n", 1,
       {Is(kProd, false), Is(kDev, true)}, 1},
      {"the disabling answer is cut, the platform did not make the change",
       {OnUpdateOf(kProd, {{"action", "truncate"}})}, force, {}, 10, "",
       "FAILED\n" + cut(37) + "\nprod-monitor now receives the platform metrics.\n" + mayStill,
       1, {Is(kProd, false)}, 1},
      // A gateway's 5xx is no refusal: the platform may have made the change.
      {"the enabling update answered 502 after it was made",
       {OnUpdateOf(kDev, {{"status", 502}, {"body", "<html>bad gateway</html>"}, {"content_type", "text/html"},
                          {"apply", true}})},
       force, {}, 10, "", "FAILED\n502 Bad Gateway\n" + devNow, 1, {Is(kProd, false), Is(kDev, true)}, 1},
      {"the enabling update answered 503, not made",
       {OnUpdateOf(kDev, {{"status", 503}, {"body", R"({"errors":[{"message":"try later"}]})"}})}, force, {}, 10, "",
       "FAILED\ntry later\nNo instance receives the platform metrics now.\n" + mayStill, 1,
       {Is(kProd, false), Is(kDev, true)}, 1},
      // A refusal is an outcome: the old receiver is put back, as before.
      {"the enabling update is refused",
       {OnUpdateOf(kDev, {{"status", 409}, {"body", R"({"errors":[{"message":"the update was refused"}]})"}})},
       force, {}, 10, "", "FAILED\nthe update was refused\nprod-monitor receives the platform metrics again.\n\n", 1,
       {Is(kProd, false), Is(kDev, true), Is(kProd, true)}, 1},
  });
}

// When the instances cannot be read again either, the report says that
// nobody knows, and why; still no update is sent on a guess.
TEST_F(SeamsOutcomesAndBounds, AnUnknownOutcomeThatCannotBeReadBackIsSaidSo) {
  StartPlatform();
  SetHostValue("HTTPTimeout", 2);
  AddFault(OnUpdateOf(kDev, {{"action", "delay"}, {"delay_ms", 3500}, {"apply", true}}));
  // Reading the instances back fails (every attempt, retries included).
  AddFault({{"method", "GET"}, {"path", std::string(kUpdate) + "*"}, {"status", 403}, {"count", -1},
            {"body", R"({"errors":[{"message":"reading is not allowed"}]})"}});
  auto run = Run({"platform-metrics-receiver", "-n", "dev-monitor", "--force"}, {});
  EXPECT_EQ(CatV(run.err),
            "FAILED\nthe request to " + SandboxHost() + " timed out after 2 seconds\nIt is not known whether the update was "
            "applied; reading the instances again failed: reading is not allowed\n\n");
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(Updates(), (std::vector<std::string>{Is(kProd, false), Is(kDev, true)}));
}

TEST_F(SeamsOutcomesAndBounds, RepeatedCursorsAndRetryAfterAnswers) {
  const std::vector<std::string> list = {"service-instances", "-g", "all"};
  const std::string listing = "Listing service instances for us-south region and for all resource group(s)...\n";
  const nlohmann::json repeatingPage = {
      {"method", "POST"}, {"path", kSearch}, {"status", 200}, {"count", -1},
      {"body", R"({"items":[{"crn":"crn:a","name":"twice","doc":{"state":"active"}}],"limit":1,"search_cursor":"same"})"}};
  auto busy = [](const std::string& after) {
    return nlohmann::json{{"method", "POST"}, {"path", kSearch}, {"status", 503}, {"count", -1},
                          {"headers", {{"Retry-After", after}}}, {"body", R"({"errors":[{"message":"busy"}]})"}};
  };
  const std::string busyFailed = "FAILED\nSomething went wrong. busy\n503 Service Unavailable after 4 attempts\n\n";
  Check({
      {"a page names the cursor of an earlier page", {repeatingPage}, list, {}, 10, listing,
       "FAILED\nSomething went wrong. the listing repeated a page: the search service sent the cursor of an earlier "
       "page again\n\n",
       1, {}, 2},
      // The waits themselves are checked below, in the trace.
      {"Retry-After 0", {busy("0")}, list, {}, 10, listing, busyFailed, 1, {}, 4},
      {"Retry-After negative", {busy("-1")}, list, {}, 10, listing, busyFailed, 1, {}, 4},
      {"Retry-After a past date", {busy("Thu, 01 Jan 1970 00:00:00 GMT")}, list, {}, 10, listing, busyFailed, 1, {},
       4},
      // Longer than the time limit allows: the answer is the outcome, at once.
      {"Retry-After beyond the time limit", {busy("120")}, list, {}, 10, listing,
       "FAILED\nSomething went wrong. busy\n\n", 1, {}, 1},
  });
}

TEST_F(SeamsOutcomesAndBounds, RetryAfterOfNoWaitKeepsTheBackOff) {
  StartPlatform();
  SetHostValue("HTTPTimeout", 10);
  AddFault({{"method", "POST"}, {"path", kSearch}, {"status", 503}, {"count", -1},
            {"headers", {{"Retry-After", "0"}}}, {"body", R"({"errors":[{"message":"busy"}]})"}});
  const auto trace = suite_dir_ / "trace.txt";
  auto run = Run({"service-instances", "-g", "all"}, {{"CORVANCLOUD_TRACE", trace.string()}});
  EXPECT_EQ(run.status, 1);
  std::ifstream in(trace);
  const std::string text((std::istreambuf_iterator<char>(in)), {});
  std::vector<long> waits;
  static const std::regex retrying("retrying in ([0-9]+)ms");
  for (auto it = std::sregex_iterator(text.begin(), text.end(), retrying); it != std::sregex_iterator(); ++it) {
    waits.push_back(std::stol((*it)[1]));
  }
  // The back-off of the reads (half of 0.5 s, 1 s, 2 s at least), not 0.
  ASSERT_EQ(waits.size(), 3u) << text;
  EXPECT_GE(waits[0], 250);
  EXPECT_GE(waits[1], 500);
  EXPECT_GE(waits[2], 1000);
}

// Peak memory against the response limit: one run with a small limit is the
// baseline (the program, libcurl, TLS), the others may take at most the
// limit and a little more on top of it, whatever the answer.
TEST_F(SeamsOutcomesAndBounds, PeakMemoryStaysWithinTheLimit) {
  StartPlatform();
  constexpr long kCap = 48L << 20;
  constexpr long kSlackKb = 8L << 10;
  auto peakKb = [&](const nlohmann::json& fault, long cap, const std::vector<std::string>& args) {
    EXPECT_TRUE(sandbox_->ClearFaults());
    AddFault(fault);
    auto run = Run(args, {{"MONITORING_MAX_RESPONSE_BYTES", std::to_string(cap)}});
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_NE(run.err.find("is larger than the limit of"), std::string::npos) << run.err;
    return run.max_rss_kb;
  };
  const std::vector<std::string> list = {"service-instances", "-g", "all"};
  const nlohmann::json huge = {{"method", "POST"}, {"path", kSearch}, {"action", "huge_body"}, {"size", 2 * kCap}};
  const long baseline = peakKb(huge, 1L << 20, list);
  struct Case {
    const char* name;
    nlohmann::json fault;
    long limitKb;  // what the answer may take
  } cases[] = {
      {"a huge search answer", huge, kCap / 1024},
      {"a compressed search answer", {{"method", "POST"}, {"path", kSearch}, {"action", "gzip_bomb"}, {"size", 2 * kCap}},
       kCap / 1024},
      // The token service's answer has a limit of its own.
      {"a huge token answer", {{"method", "POST"}, {"path", "/identity/token"}, {"action", "huge_body"}, {"size", kCap}},
       1024},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.fault["path"] == "/identity/token") {
      auto expiring = sandbox_->MintTokens({{"expires_in", 60}, {"refresh_expires_in", 3600}});
      SetHostValue("IAMToken", "Bearer " + expiring["access_token"].get<std::string>());
      SetHostValue("IAMRefreshToken", expiring["refresh_token"]);
    }
    const long peak = peakKb(c.fault, kCap, list);
    EXPECT_LE(peak - baseline, c.limitKb + kSlackKb) << "peak " << peak << " KiB, baseline " << baseline << " KiB";
  }
}

// The host stand-in shows a plugin's names as text and bounds its answer.
TEST_F(SeamsOutcomesAndBounds, TheHostShowsPluginNamesAndBoundsTheirMetadata) {
  StartPlatform();
  auto script = [&](const std::string& name, const std::string& body) {
    const auto path = suite_dir_ / name;
    std::ofstream(path, std::ios::trunc) << "#!/bin/sh\n" << body << "\n";
    std::filesystem::permissions(path, std::filesystem::perms(0755));
    return path.string();
  };
  const std::string hostile = script(
      "hostile", R"(printf '%s' '{"Name":"evil\u001b]0;PWNED\u0007","Version":{"Major":1,"Minor":2,"Build":3},)"
                 R"("Commands":[{"Namespace":"ns\u202e","Name":"cmd\u001b[2J","Description":"clears\r\nOK"}]}')");
  const std::string huge = script("huge", "head -c 300000000 /dev/zero | tr '\\0' ' '");
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::string pluginPath;
    std::string out;
    std::string err;  // exact, or the end of it when errEnd
    int status;
    bool errEnd;
  } cases[] = {
      {"plugin show", {"plugin", "show", "monitoring"}, hostile,
       "Plugin Name:                  evil\\x1b]0;PWNED\\x07\n"
       "Plugin Version:               1.2.3\n"
       "Plugin SDK Version:           ?\n"
       "Minimal CLI version required: ?\n"
       "Commands:\n"
       "  ns\\u202e cmd\\x1b[2J   clears\\r\\nOK\n",
       "", 0, false},
      {"a name that is not plain", {"plugin", "install", hostile}, "", "Installing binary...\n",
       "FAILED\nUnable to read the metadata of " + hostile +
           ": the plugin's name 'evil\\x1b]0;PWNED\\x07' is not a plain name\n\n",
       1, false},
      {"metadata past 1 MiB", {"plugin", "install", huge}, "", "Installing binary...\n",
       "SendMetadata answered more than 1048576 bytes\n\n", 1, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto env = Environment();
    env["CORVANCLOUD_PLUGIN_PATH"] = c.pluginPath;
    auto run = RunProgram(E2E_HOST_PROGRAM, c.args, env, "", std::chrono::seconds(30));
    EXPECT_EQ(CatV(run.out), c.out);
    if (c.errEnd) {
      EXPECT_TRUE(CatV(run.err).ends_with(c.err)) << CatV(run.err);
    } else {
      EXPECT_EQ(CatV(run.err), c.err);
    }
    EXPECT_EQ(run.status, c.status);
    // The host never holds the 300 MB answer.
    EXPECT_LT(run.max_rss_kb, 64L << 10);
  }
}

}  // namespace
}  // namespace monitoring::e2e
