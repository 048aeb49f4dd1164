// The plugin beside what runs with it: the host writing its file while a
// renewal saves, a directory or a file size limit that refuses the save, and
// a token service whose answers are not all refusals of the refresh token.
// Each row sets the scene, runs the built plugin (under strace, prlimit or
// setpriv where the scene needs it) and checks its exit status, its standard
// error as `cat -v` shows it, and the host file afterwards.

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <random>
#include <regex>
#include <thread>

#include "e2e/e2e_fixture.hpp"

namespace monitoring::e2e {
namespace {

namespace fs = std::filesystem;

nlohmann::json parse(const std::string& text) { return nlohmann::json::parse(text, nullptr, false); }

const char* const kListing[] = {"service-instances", "--output", "json"};

struct Row;

class SeamsHostFile : public E2ETest {
 protected:
  // Runs each row on a fresh login whose access token expires within a
  // minute, and checks what the row says.
  void RunRows(const std::vector<Row>& rows);

  // Logs in and replaces the session with tokens that expire within a
  // minute, so that the next command renews them first.
  nlohmann::json LoginWithExpiringToken() {
    EXPECT_EQ(RunHost({"login", "--apikey", "sandbox-demo-api-key"}).status, 0);
    return ReplaceTokens(parse(ReadConfigFile()), 60);
  }
  nlohmann::json ReplaceTokens(nlohmann::json config, int expiresIn) {
    auto tokens = sandbox_->MintTokens({{"expires_in", expiresIn}, {"refresh_expires_in", 3600}});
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
  // Waits until a save has created its temporary file (and, under strace's
  // delay, sits in its fsync).
  bool SaveInProgress() const {
    for (int i = 0; i < 600; ++i) {
      if (!TemporaryFiles().empty()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }
  // Standard error as cat -v shows it, with this test's directory as $DIR
  // and the random part of a temporary file's name as XXXXXX.
  std::string Terminal(const std::string& err) const {
    std::string text = CatV(err);
    for (std::size_t at; (at = text.find(config_home_.string())) != std::string::npos;) {
      text.replace(at, config_home_.string().size(), "$DIR");
    }
    return std::regex_replace(text, std::regex(R"(\.config\.json\.tmp-[A-Za-z0-9]{6}(X{0,6}[A-Za-z0-9]{10})?)"),
                              ".config.json.tmp-XXXXXX");
  }
  ProgramResult RunWrapped(const std::vector<std::string>& wrapper, const std::vector<std::string>& args) const {
    if (wrapper.empty()) return RunPlugin(args);
    std::vector<std::string> rest(wrapper.begin() + 1, wrapper.end());
    rest.push_back(PluginProgram());
    rest.insert(rest.end(), args.begin(), args.end());
    return RunProgram(wrapper[0], rest, Environment());
  }
};

// Whether strace can attach here (ptrace may be forbidden in a container).
bool StraceWorks() {
  const auto run = RunProgram("/usr/bin/strace", {"-f", "-q", "-o", "/dev/null", "-e", "trace=fsync", "/bin/true"}, {});
  return run.status == 0;
}

// Whether a child can run without the capabilities that let root write into
// a directory whatever its permission bits.
bool CanDropPermissionOverride() {
  const auto run = RunProgram("/usr/bin/setpriv",
                              {"--bounding-set=-dac_override,-dac_read_search", "--inh-caps=-all", "/bin/true"}, {});
  return run.status == 0;
}

const std::vector<std::string> kWithoutPermissionOverride = {
    "/usr/bin/setpriv", "--bounding-set=-dac_override,-dac_read_search", "--inh-caps=-all"};

enum class FileAfter {
  Unchanged,          // byte for byte as before the run
  LoggedOut,          // the host's logout stands
  RenewedInEuDe,      // renewed tokens stored onto the host's new target
  Renewed,            // renewed tokens stored, everything else as before
};

struct Row {
  const char* name;
  std::function<void()> setup;  // after the login with expiring tokens
  std::vector<std::string> wrapper;           // what the plugin runs under
  std::vector<std::string> hostMeanwhile;     // a host command run once the plugin's save is under way
  int wantStatus;
  std::string wantOut;  // a part of standard output ("" : none expected)
  std::string wantErr;  // standard error as cat -v shows it, exactly
  FileAfter wantFile;
};

// The faults a row puts on the token service.
nlohmann::json TokenAnswer(int status, const std::string& body, const std::string& type = "application/json") {
  return {{"method", "POST"}, {"path", "/identity/token"}, {"action", "respond"}, {"status", status},
          {"body", body},     {"content_type", type},      {"count", 1}};
}

const std::string kRenewalFailed = "FAILED\nThe access token could not be renewed: ";
const std::string kInvalidRefreshToken = "FAILED\nInvalid refresh token. Use `corvancloud login` to get a new token.\n\n";
const std::string kNotSaved = "The renewed session could not be saved, so the next command renews it again: ";

// The host logs out or changes the target while the plugin's save waits in
// fsync (strace delays every fsync by two seconds): the save finds the host's
// file in place of the one it read, applies its change to that file instead,
// and the host's change stands.
TEST_F(SeamsHostFile, AHostWriteDuringAStraceDelayedSaveStands) {
  if (!StraceWorks()) GTEST_SKIP() << "strace cannot attach here (ptrace not permitted)";
  const std::vector<std::string> slowFsync = {"/usr/bin/strace", "-f", "-q", "-o", "/dev/null",
                                              "-e", "trace=fsync", "-e", "inject=fsync:delay_enter=2000000"};
  RunRows({
      // The listing's JSON is the only thing on standard output.
      {"logout during the save", nullptr, slowFsync, {"logout"}, 4, "",
       "Log in to the Corvan Cloud CLI by running `corvancloud login`.\n", FileAfter::LoggedOut},
      {"retarget during the save", nullptr, slowFsync, {"target", "-r", "eu-de"}, 0, "dev-monitor", "",
       FileAfter::RenewedInEuDe},
  });
}

// The text strace wrote so far.
std::string TraceSoFar(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), {});
}

// Waits until the trace holds `marker` (strace writes a call's beginning
// when the call is entered, its result when it returns).
bool TraceShows(const fs::path& file, const std::regex& marker) {
  for (int i = 0; i < 1000; ++i) {
    if (std::regex_search(TraceSoFar(file), marker)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

// The swap window itself, made wide by strace: the plugin's first rename
// (the swap of its renewed file with the host file) waits 1.5 s when it is
// entered, after the file was checked, and 1.5 s when it returns. The host
// writes in the first wait (so the check could not see it); the second wait
// is the window between the swap and the swap back, in which the host
// writes once more, in place (into the plugin's file, which then stands at
// the path), or the plugin is killed (kill -9). The host's last write stands
// every time: 0 rows undone.
TEST_F(SeamsHostFile, TheHostsLastWriteInTheSwapWindowStands) {
  if (!StraceWorks()) GTEST_SKIP() << "strace cannot attach here (ptrace not permitted)";
  SKIP_FOR_WINDOWS_PLUGIN("strace fault injection is POSIX only (the Windows build has no swap to catch)");
  enum class InTheWindow { LogoutInPlace, Kill };
  struct Case {
    const char* name;
    std::vector<std::string> hostBeforeTheSwap;
    InTheWindow then;
    int wantStatus;
    std::string wantOut;
    std::string wantErr;  // as cat -v shows it
  };
  const std::string logIn = "Log in to the Corvan Cloud CLI by running `corvancloud login`.\n";
  const Case cases[] = {
      // The listing's JSON is all standard output holds: the request to log in is on the error stream.
      {"retarget, then a logout in place", {"target", "-r", "eu-de"}, InTheWindow::LogoutInPlace, 4, "", logIn},
      {"logout, then kill -9; the next run", {"logout"}, InTheWindow::Kill, 4, "", logIn},
  };
  const std::regex swapEntered(R"(renameat2\(.*RENAME_EXCHANGE)");
  const std::regex swapDone(R"(renameat2\(.*RENAME_EXCHANGE\) = 0)");
  int undone = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(config_home_);
    fs::create_directories(config_home_);
    const fs::path trace = suite_dir_ / "swap-window.trace";
    fs::remove(trace);
    LoginWithExpiringToken();
    const std::vector<std::string> wrapper = {
        "/usr/bin/strace", "-f", "-q", "-o", trace.string(), "-e", "trace=renameat2",
        "-e", "inject=renameat2:delay_enter=1500000:delay_exit=1500000:when=1"};
    const std::vector<std::string> command(std::begin(kListing), std::end(kListing));
    auto plugin = std::async(std::launch::async, [&] { return RunWrapped(wrapper, command); });
    ASSERT_TRUE(TraceShows(trace, swapEntered)) << "the save never began its swap: " << TraceSoFar(trace);
    const ProgramResult host = RunHost(c.hostBeforeTheSwap);
    ASSERT_EQ(host.status, 0) << host.err;
    ASSERT_TRUE(TraceShows(trace, swapDone)) << TraceSoFar(trace);
    if (c.then == InTheWindow::LogoutInPlace) {
      // What stands at the path now is the plugin's own file.
      nlohmann::json loggedOut = parse(ReadConfigFile());
      ASSERT_TRUE(loggedOut.is_object());
      loggedOut["IAMToken"] = "";
      loggedOut["IAMRefreshToken"] = "";
      WriteConfig(loggedOut.dump(2));
    } else {
      const std::string text = TraceSoFar(trace);
      const pid_t pid = std::stoi(text);  // each line begins with the process id
      ASSERT_EQ(::kill(pid, SIGKILL), 0);
    }
    ProgramResult run = plugin.get();
    if (c.then == InTheWindow::Kill) {
      EXPECT_EQ(TemporaryFiles().size(), 1u) << "the killed save left the host's file under its temporary name";
      run = RunPlugin(command);
    }
    EXPECT_EQ(run.status, c.wantStatus) << run.out << run.err;
    EXPECT_EQ(CatV(run.out), c.wantOut);
    EXPECT_EQ(Terminal(run.err), c.wantErr);
    EXPECT_TRUE(TemporaryFiles().empty()) << "a temporary file holding tokens is left";
    const nlohmann::json after = parse(ReadConfigFile());
    ASSERT_TRUE(after.is_object());
    if (after["IAMToken"] != "" || after["IAMRefreshToken"] != "") ++undone;
  }
  std::cout << "[ info     ] the host's write undone in " << undone << " of " << std::size(cases) << " rows\n";
  EXPECT_EQ(undone, 0);
}

TEST_F(SeamsHostFile, EachSeamAsTheUserMeetsIt) {
  RunRows({
      // A directory the plugin may not write to: the command runs on the new
      // token and says once why the session was not saved.
      {"read-only configuration directory",
       [this] { ::chmod(config_home_.c_str(), 0500); }, kWithoutPermissionOverride, {}, 0,
       "dev-monitor",
       kNotSaved + "open $DIR/.config.json.tmp-XXXXXX: permission denied\n", FileAfter::Unchanged},
      // A file size limit below the host file: the write fails with EFBIG
      // instead of SIGXFSZ ending the process, and no temporary file stays.
      {"file size limit", nullptr, {"/usr/bin/prlimit", "--fsize=64"}, {}, 0, "dev-monitor",
       kNotSaved + "write $DIR/.config.json.tmp-XXXXXX: file too large\n", FileAfter::Unchanged},
      // Only a refusal of the refresh token asks for a new login.
      {"wrong client secret (401)",
       [] {
         ASSERT_TRUE(sandbox_->AddFault(
             TokenAnswer(401, R"({"errorCode":"QVNIM0309E","errorMessage":"Client secret does not match"})")));
       },
       {}, {}, 1, "",
       kRenewalFailed + "Remote server error. Status code: 401, error code: QVNIM0309E, message: Client secret does "
                        "not match\n\n",
       FileAfter::Unchanged},
      {"400 about a missing property",
       [] {
         ASSERT_TRUE(sandbox_->AddFault(TokenAnswer(
             400, R"({"errorCode":"QVNIM0101E","errorMessage":"Property 'refresh_token' is missing"})")));
       },
       {}, {}, 1, "",
       kRenewalFailed + "Remote server error. Status code: 400, error code: QVNIM0101E, message: Property "
                        "'refresh_token' is missing\n\n",
       FileAfter::Unchanged},
      {"400 with an unknown body",
       [] {
         ASSERT_TRUE(sandbox_->AddFault(TokenAnswer(400, "<html>\x1b[2Jno</html>", "text/html")));
       },
       {}, {}, 1, "", kRenewalFailed + "400 Bad Request\n\n", FileAfter::Unchanged},
      {"invalid refresh token",
       [] {
         ASSERT_TRUE(sandbox_->AddFault(
             TokenAnswer(400, R"({"errorCode":"QVNIM0407E","errorMessage":"Provided refresh token is invalid"})")));
       },
       {}, {}, 4, "", kInvalidRefreshToken, FileAfter::Unchanged},
      {"expired refresh token",
       [] {
         ASSERT_TRUE(sandbox_->AddFault(
             TokenAnswer(400, R"({"errorCode":"QVNIM0408E","errorMessage":"The refresh token has expired"})")));
       },
       {}, {}, 4, "", kInvalidRefreshToken, FileAfter::Unchanged},
      {"OAuth invalid_grant",
       [] {
         ASSERT_TRUE(sandbox_->AddFault(TokenAnswer(400, R"({"error":"invalid_grant"})")));
       },
       {}, {}, 4, "", kInvalidRefreshToken, FileAfter::Unchanged},
      // The host wrote its file in place and the plugin came in between:
      // empty at the first read, whole 10 ms later.
      {"host file empty for a moment",
       [this] {
         const std::string whole = ReadConfigFile();
         WriteConfig("");
         std::thread([dir = config_home_, whole] {
           std::this_thread::sleep_for(std::chrono::milliseconds(10));
           std::ofstream(dir / "config.json", std::ios::trunc | std::ios::binary) << whole;
         }).detach();
       },
       {}, {}, 0, "dev-monitor", "", FileAfter::Renewed},
  });
}

void SeamsHostFile::RunRows(const std::vector<Row>& rows) {
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    if (row.wrapper == kWithoutPermissionOverride && !CanDropPermissionOverride()) {
      std::cout << "[ skipped  ] " << row.name << ": the permission override cannot be dropped here\n";
      continue;
    }
    if (!row.wrapper.empty() && PluginIsWindows()) {
      std::cout << "[ skipped  ] " << row.name << ": " << row.wrapper[0] << " and file modes are POSIX only\n";
      continue;
    }
    fs::remove_all(config_home_);
    fs::create_directories(config_home_);
    ASSERT_TRUE(sandbox_->ClearFaults());
    ASSERT_TRUE(sandbox_->ClearRequests());
    const nlohmann::json login = LoginWithExpiringToken();
    if (row.setup) row.setup();
    const std::string before = ReadConfigFile();

    const std::vector<std::string> command(std::begin(kListing), std::end(kListing));
    auto plugin = std::async(std::launch::async, [&] { return RunWrapped(row.wrapper, command); });
    if (!row.hostMeanwhile.empty()) {
      ASSERT_TRUE(SaveInProgress()) << "the plugin never began to save";
      const ProgramResult host = RunHost(row.hostMeanwhile);
      ASSERT_EQ(host.status, 0) << host.err;
    }
    const ProgramResult run = plugin.get();
    ::chmod(config_home_.c_str(), 0700);

    EXPECT_EQ(run.status, row.wantStatus) << run.out << run.err;
    if (!row.wantOut.empty()) {
      EXPECT_NE(run.out.find(row.wantOut), std::string::npos) << run.out;
    }
    EXPECT_EQ(Terminal(run.err), row.wantErr);
    EXPECT_TRUE(TemporaryFiles().empty()) << "a temporary file holding tokens is left";
    const std::string afterText = ReadConfigFile();
    const nlohmann::json after = parse(afterText);
    ASSERT_TRUE(after.is_object()) << afterText;
    switch (row.wantFile) {
      case FileAfter::Unchanged:
        EXPECT_EQ(afterText, before);
        break;
      case FileAfter::LoggedOut:
        EXPECT_EQ(after["IAMToken"], "") << "the renewal brought the session back after the logout";
        EXPECT_EQ(after["IAMRefreshToken"], "");
        break;
      case FileAfter::RenewedInEuDe:
        EXPECT_EQ(after["Region"], "eu-de") << "the renewal wrote the old region back";
        EXPECT_NE(after["IAMToken"], login["IAMToken"]) << "the renewed token was not stored";
        EXPECT_NE(after["IAMRefreshToken"], login["IAMRefreshToken"]);
        break;
      case FileAfter::Renewed:
        EXPECT_NE(after["IAMToken"], login["IAMToken"]);
        EXPECT_EQ(after["Region"], login["Region"]);
        break;
    }
  }
}

// A service that rotates refresh tokens refuses the pair a run beside this
// one has just renewed from. The plugin finds that run's pair in the file and
// goes on with it instead of asking for a new login; renewing it once more
// when it is about to expire.
TEST_F(SeamsHostFile, ARotatedRefreshTokenTakesTheSessionAnotherRunStored) {
  struct Case {
    const char* name;
    int storedExpiresIn;  // lifetime of the access token the other run stored
    int wantTokenRequests;
  };
  const Case cases[] = {{"fresh pair", 3600, 1}, {"expiring pair", 60, 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(sandbox_->ClearFaults());
    LoginWithExpiringToken();
    ASSERT_TRUE(sandbox_->ClearRequests());
    // This run's renewal is held for a while, then refused as the rotating
    // service would refuse a refresh token already used.
    nlohmann::json refusal =
        TokenAnswer(400, R"({"errorCode":"QVNIM0407E","errorMessage":"Provided refresh token is invalid"})");
    refusal["delay_ms"] = 2000;
    ASSERT_TRUE(sandbox_->AddFault(refusal));
    auto plugin = std::async(std::launch::async, [&] { return RunPlugin({"service-instances", "--output", "json"}); });
    ASSERT_TRUE(RenewalInFlight());
    const nlohmann::json other = ReplaceTokens(parse(ReadConfigFile()), c.storedExpiresIn);
    const ProgramResult run = plugin.get();

    EXPECT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_EQ(CatV(run.err), "");
    EXPECT_NE(run.out.find("dev-monitor"), std::string::npos) << run.out;
    int tokenRequests = 0;
    for (const auto& request : sandbox_->Requests()) tokenRequests += request["path"] == "/identity/token";
    EXPECT_EQ(tokenRequests, c.wantTokenRequests);
    const nlohmann::json after = parse(ReadConfigFile());
    if (c.wantTokenRequests == 1) {
      EXPECT_EQ(after["IAMRefreshToken"], other["IAMRefreshToken"]) << "the other run's pair stays";
    } else {
      EXPECT_NE(after["IAMRefreshToken"], other["IAMRefreshToken"]) << "the expiring pair was renewed";
      EXPECT_NE(after["IAMToken"], other["IAMToken"]);
    }
  }
}

// Starts the plugin without waiting for it; output is dropped.
pid_t Spawn(const std::vector<std::string>& args, const std::map<std::string, std::string>& env) {
  return test_support::SpawnProgram(PluginProgram(), args, env);
}

// Eight renewing runs at once and a logout among them, sixty times: the
// logout stands every time, and every run ends as a run should (listed, or
// told to log in), never with a configuration error.
TEST_F(SeamsHostFile, ALogoutAmongEightRenewingRunsStandsInSixtyRounds) {
  const std::vector<std::string> command(std::begin(kListing), std::end(kListing));
  nlohmann::json config = LoginWithExpiringToken();
  const auto env = Environment();
  std::mt19937 rng(20261215);
  std::uniform_int_distribution<int> logoutAfterMs(0, 120);
  int undone = 0;
  int failed = 0;
  int mixed = 0;  // rounds in which the logout landed among the runs: some listed, some told to log in
  for (int round = 0; round < 60; ++round) {
    config = ReplaceTokens(config, 60);
    std::vector<pid_t> runs;
    for (int i = 0; i < 8; ++i) runs.push_back(Spawn(command, env));
    std::this_thread::sleep_for(std::chrono::milliseconds(logoutAfterMs(rng)));
    const ProgramResult logout = RunHost({"logout"});
    ASSERT_EQ(logout.status, 0) << logout.err;
    int listed = 0;
    for (pid_t run : runs) {
      int status = 0;
      ASSERT_EQ(::waitpid(run, &status, 0), run);
      // 0: listed; 4: the logout came first and the run was told to log in.
      if (!WIFEXITED(status) || (WEXITSTATUS(status) != 0 && WEXITSTATUS(status) != 4)) ++failed;
      listed += WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }
    mixed += listed > 0 && listed < 8;
    const nlohmann::json after = parse(ReadConfigFile());
    ASSERT_TRUE(after.is_object()) << "round " << round;
    if (after["IAMToken"] != "" || after["IAMRefreshToken"] != "") ++undone;
  }
  std::cout << "[ info     ] the logout landed among the runs in " << mixed << " of 60 rounds\n";
  EXPECT_EQ(undone, 0) << "a renewal undid the logout in " << undone << " of 60 rounds";
  EXPECT_EQ(failed, 0) << failed << " runs ended otherwise than listed or told to log in";
  EXPECT_TRUE(TemporaryFiles().empty());
}

// The host stand-in replaces its file atomically: plugin runs that read it
// while the host rewrites it again and again never see it empty or cut short.
TEST_F(SeamsHostFile, RunsBesideARewritingHostNeverSeeAHalfWrittenFile) {
  const std::vector<std::string> command(std::begin(kListing), std::end(kListing));
  ASSERT_EQ(RunHost({"login", "--apikey", "sandbox-demo-api-key"}).status, 0);
  std::atomic<bool> stop{false};
  std::thread host([&] {
    for (int i = 0; !stop; ++i) (void)RunHost({"target", "-r", i % 2 == 0 ? "eu-de" : "us-south"});
  });
  int broken = 0;
  std::string example;
  for (int batch = 0; batch < 5; ++batch) {
    std::vector<std::future<ProgramResult>> runs;
    for (int i = 0; i < 8; ++i) {
      runs.push_back(std::async(std::launch::async, [&] { return RunPlugin(command); }));
    }
    for (auto& run : runs) {
      const ProgramResult result = run.get();
      if (result.status != 0) {
        ++broken;
        example = result.err;
      }
    }
  }
  stop = true;
  host.join();
  EXPECT_EQ(broken, 0) << broken << " of 40 runs failed, for example: " << example;
}

}  // namespace
}  // namespace monitoring::e2e
