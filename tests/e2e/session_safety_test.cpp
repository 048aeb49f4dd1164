// The host file is the user's login. These tests run the plugin beside the
// host stand-in and hold it to never undoing what the host wrote, never
// leaving a broken or half-renewed file behind, and refusing hostile files
// without hanging, crashing or repeating their content.

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <future>
#include <random>
#include <thread>

#include "e2e/e2e_fixture.hpp"

namespace monitoring::e2e {
namespace {

namespace fs = std::filesystem;

nlohmann::json parse(const std::string& text) { return nlohmann::json::parse(text, nullptr, false); }

class SessionSafetyTest : public E2ETest {
 protected:
  // Logs in and replaces the session with tokens that expire within a
  // minute, so that the next command renews them first.
  nlohmann::json LoginWithExpiringToken() {
    EXPECT_EQ(RunHost({"login", "--apikey", "sandbox-demo-api-key"}).status, 0);
    return ReplaceTokens(parse(ReadConfigFile()));
  }
  nlohmann::json ReplaceTokens(nlohmann::json config) {
    auto tokens = sandbox_->MintTokens({{"expires_in", 60}, {"refresh_expires_in", 3600}});
    config["IAMToken"] = "Bearer " + tokens["access_token"].get<std::string>();
    config["IAMRefreshToken"] = tokens["refresh_token"];
    WriteConfig(config.dump(2));
    return config;
  }
  void WriteConfig(const std::string& text) const {
    std::ofstream(config_home_ / "config.json", std::ios::trunc | std::ios::binary) << text;
  }
  std::vector<std::string> TemporaryFiles() const {
    std::vector<std::string> found;
    for (const auto& entry : fs::directory_iterator(config_home_)) {
      const std::string name = entry.path().filename().string();
      if (name.starts_with(".config.json.tmp-")) found.push_back(name);
    }
    return found;
  }
};

// A renewal takes a second; the host logs out or changes the target
// meanwhile. Afterwards the host's change stands.
TEST_F(SessionSafetyTest, ASlowRenewalNeverUndoesWhatTheHostDidMeanwhile) {
  struct Case {
    const char* name;
    std::vector<std::string> hostCommand;
  };
  const Case cases[] = {
      {"logout", {"logout"}},
      {"target another region", {"target", "-r", "eu-de"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const nlohmann::json before = LoginWithExpiringToken();
    ASSERT_TRUE(sandbox_->ClearRequests());
    // Long enough for the host command to finish while the renewal waits.
    ASSERT_TRUE(sandbox_->AddFault(
        {{"method", "POST"}, {"path", "/identity/token"}, {"action", "delay"}, {"delay_ms", 6000}, {"count", 1}}));

    auto plugin = std::async(std::launch::async, [&] { return RunPlugin({"service-instances", "--output", "json"}); });
    ASSERT_TRUE(RenewalInFlight());
    auto host = RunHost(c.hostCommand);
    ASSERT_EQ(host.status, 0) << host.err;
    const ProgramResult run = plugin.get();

    const nlohmann::json after = parse(ReadConfigFile());
    ASSERT_TRUE(after.is_object()) << ReadConfigFile();
    if (c.hostCommand[0] == "logout") {
      EXPECT_EQ(after["IAMToken"], "") << "the renewal brought the session back after the logout";
      EXPECT_EQ(after["IAMRefreshToken"], "");
      // With JSON output, on the error stream: standard output holds data only.
      EXPECT_NE(run.err.find("Log in to the Corvan Cloud CLI by running `corvancloud login`."), std::string::npos)
          << run.out << run.err;
      EXPECT_EQ(run.out.find("OK"), std::string::npos) << "the command ran on a session that was gone";
    } else {
      EXPECT_EQ(run.status, 0) << run.out << run.err;
      EXPECT_EQ(after["Region"], "eu-de") << "the renewal wrote the old region back";
      EXPECT_NE(after["IAMToken"], before["IAMToken"]) << "the renewed token was not stored";
      EXPECT_NE(after["IAMRefreshToken"], before["IAMRefreshToken"]);
    }
    ASSERT_TRUE(sandbox_->ClearFaults());
  }
}

// Starts the plugin without waiting for it; output is dropped.
pid_t Spawn(const std::vector<std::string>& args, const std::map<std::string, std::string>& env) {
  return test_support::SpawnProgram(PluginProgram(), args, env);
}

// Renewing commands killed at random moments: whatever the moment, the file
// parses and holds a login whose two tokens belong together (both old or
// both new, since they are stored in one save).
TEST_F(SessionSafetyTest, RenewingCommandsKilledAtRandomLeaveAWholeLogin) {
  const std::vector<std::string> command{"service-instances", "--output", "json"};
  nlohmann::json config = LoginWithExpiringToken();

  // One run, watched, tells how long a run takes on this machine to store its
  // renewal; the kills are spread over that span and a little beyond.
  const auto env = Environment();
  const auto start = std::chrono::steady_clock::now();
  const pid_t first = Spawn(command, env);
  ASSERT_GT(first, 0);
  auto stored = std::chrono::steady_clock::now();
  for (int i = 0; i < 20000 && parse(ReadConfigFile())["IAMToken"] == config["IAMToken"]; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    stored = std::chrono::steady_clock::now();
  }
  int status = 0;
  ASSERT_EQ(::waitpid(first, &status, 0), first);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  ASSERT_NE(parse(ReadConfigFile())["IAMToken"], config["IAMToken"]) << "the run did not renew";
  const auto untilStored = std::chrono::duration_cast<std::chrono::microseconds>(stored - start);
  // Bounded, so that 200 rounds stay within a minute on a slow machine.
  const auto span = std::min(untilStored * 5 / 4, std::chrono::microseconds(300000));

  std::mt19937 rng(20261215);
  std::uniform_int_distribution<std::int64_t> delay(0, span.count());
  int renewed = 0;
  for (int round = 0; round < 200; ++round) {
    config = ReplaceTokens(config);
    const pid_t child = Spawn(command, env);
    ASSERT_GT(child, 0);
    std::this_thread::sleep_for(std::chrono::microseconds(delay(rng)));
    ::kill(child, SIGKILL);
    ASSERT_EQ(::waitpid(child, nullptr, 0), child);

    const nlohmann::json now = parse(ReadConfigFile());
    ASSERT_TRUE(now.is_object()) << "round " << round << ": the file does not parse";
    const bool sameAccess = now["IAMToken"] == config["IAMToken"];
    const bool sameRefresh = now["IAMRefreshToken"] == config["IAMRefreshToken"];
    ASSERT_EQ(sameAccess, sameRefresh) << "round " << round << ": a new token beside an old one";
    ASSERT_TRUE(now["IAMToken"].get<std::string>().starts_with("Bearer ey")) << "round " << round;
    ASSERT_FALSE(now["IAMRefreshToken"].get<std::string>().empty()) << "round " << round;
    ASSERT_EQ(now["Region"], config["Region"]) << "round " << round;
    if (!sameAccess) ++renewed;
  }
  std::cout << "[ info     ] " << renewed << " of 200 runs killed within " << span.count() / 1000
            << " ms had stored their renewal\n";

  // Temporary files of killed saves hold tokens: the next save removes
  // those older than a minute. Make the ones left look old.
  for (const auto& name : TemporaryFiles()) {
    fs::last_write_time(config_home_ / name, fs::file_time_type::clock::now() - std::chrono::minutes(2));
  }
  ReplaceTokens(parse(ReadConfigFile()));
  const ProgramResult last = RunPlugin(command);
  EXPECT_EQ(last.status, 0) << last.err;
  EXPECT_TRUE(TemporaryFiles().empty());
}

std::string Nested(std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); }

// What a user may have at the path of the host file. None of it hangs,
// crashes or is changed, and no message repeats what the file holds.
TEST_F(SessionSafetyTest, HostileHostFiles) {
  ASSERT_EQ(RunHost({"login", "--apikey", "sandbox-demo-api-key"}).status, 0);
  const nlohmann::json login = parse(ReadConfigFile());
  const std::string secret = login["IAMRefreshToken"];
  const std::string path = (config_home_ / "config.json").string();
  auto withKey = [&](const std::string& key, const std::string& rawValue) {
    std::string text = login.dump(2);
    return text.substr(0, text.size() - 2) + ",\n  \"" + key + "\": " + rawValue + "\n}";
  };
  struct Case {
    const char* name;
    std::function<void()> make;
    int wantStatus;
    std::string wantErr;  // a part of standard error
  };
  const Case cases[] = {
      {"FIFO", [&] { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); }, 2,
       "configuration error: " + path + ": not a regular file"},
      {"link to /dev/zero", [&] { fs::create_symlink("/dev/zero", path); }, 2,
       "configuration error: " + path + ": not a regular file"},
      {"17 MiB", [&] { WriteConfig(withKey("Padding", "\"" + std::string(17u << 20, 'x') + "\"")); }, 2,
       "configuration error: " + path + ": larger than 16 MiB"},
      {"100,000 levels of nesting", [&] { WriteConfig(withKey("Deep", Nested(100000))); }, 2,
       "configuration error: " + path + ": nesting deeper than 512 levels at line "},
      {"truncated inside the refresh token",
       [&] {
         const std::string text = login.dump(2);
         WriteConfig(text.substr(0, text.find(secret) + secret.size() / 2));
       },
       2, "configuration error: " + path + ": parse error at line "},
      {"big integers in unknown keys", [&] { WriteConfig(withKey("Big", "[123456789012345678901234567890, 9007199254740993]")); },
       0, ""},
      {"HTTPTimeout beyond an int", [&] { WriteConfig(withKey("HTTPTimeout", "4294967299")); }, 0, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(path);
    c.make();
    const std::string before = fs::is_regular_file(path) ? ReadConfigFile() : "";
    if (std::string(c.name).starts_with("HTTPTimeout")) {
      // Wrapped to 32 bits the limit would be 3 seconds; the answer takes longer.
      ASSERT_TRUE(sandbox_->AddFault({{"method", "POST"}, {"path", "/v3/resources/search"}, {"action", "delay"},
                                      {"delay_ms", 4000}, {"count", 1}}));
    }
    const ProgramResult run = RunPlugin({"service-instances", "--output", "json"});
    EXPECT_FALSE(run.timed_out);
    EXPECT_EQ(run.status, c.wantStatus) << run.out << run.err;
    EXPECT_NE(run.err.find(c.wantErr), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find(secret.substr(0, 12)), std::string::npos) << "a secret in the message";
    EXPECT_EQ(run.out.find(secret.substr(0, 12)), std::string::npos);
    if (fs::is_regular_file(path)) {
      EXPECT_EQ(ReadConfigFile(), before) << "the file changed";
    }
    if (c.wantStatus == 0) {
      EXPECT_NE(run.out.find("dev-monitor"), std::string::npos) << run.out << run.err;
    }
    ASSERT_TRUE(sandbox_->ClearFaults());
  }
}

// A renewal writes the new tokens and keeps every number of keys the plugin
// does not know digit for digit.
TEST_F(SessionSafetyTest, RenewalKeepsNumbersOfUnknownKeysDigitForDigit) {
  nlohmann::json config = LoginWithExpiringToken();
  std::string text = config.dump(2);
  text = text.substr(0, text.size() - 2) +
         ",\n  \"Big\": [123456789012345678901234567890, 9007199254740993, 1.50, 1E3, -0.000000001]\n}";
  WriteConfig(text);
  const ProgramResult run = RunPlugin({"service-instances", "--output", "json"});
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string after = ReadConfigFile();
  EXPECT_NE(parse(after)["IAMToken"], config["IAMToken"]) << "no renewal happened";
  EXPECT_NE(after.find("123456789012345678901234567890,"), std::string::npos) << after;
  EXPECT_NE(after.find("9007199254740993,"), std::string::npos) << after;
  EXPECT_NE(after.find("1.50,"), std::string::npos) << after;
  EXPECT_NE(after.find("1E3,"), std::string::npos) << after;
  EXPECT_NE(after.find("-0.000000001\n"), std::string::npos) << after;
}

}  // namespace
}  // namespace monitoring::e2e
