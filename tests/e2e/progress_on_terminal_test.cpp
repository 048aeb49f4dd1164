// What a person at a terminal sees while a command waits, checked the way
// that person sees it: the plugin runs in a pseudo-terminal of tmux against a
// sandbox that delays its answers, the screen is read while it runs and once
// it is over. The live line must show while the command waits, and the final
// screen must hold exactly what a run without it prints; in a pipe nothing of
// it appears at all.
#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <regex>
#include <optional>
#include <thread>

#include <gtest/gtest.h>

#include "e2e/commands_fixture.hpp"

namespace monitoring::e2e {
namespace {

using namespace std::chrono_literals;

std::string shellQuoted(const std::string& text) {
  std::string out = "'";
  for (char c : text) {
    if (c == '\'') {
      out += "'\\''";
    } else {
      out += c;
    }
  }
  return out + "'";
}

// A tab as the terminal shows it: blanks up to the next multiple of eight
// columns (each character of these outputs takes one column).
std::string expandTabs(std::string_view line) {
  std::string out;
  std::size_t column = 0;
  for (char c : line) {
    if (c == '\t') {
      do {
        out += ' ';
      } while (++column % 8 != 0);
      continue;
    }
    out += c;
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++column;
  }
  return out;
}

// What a reader compares: tabs expanded, trailing blanks of each line and
// trailing empty lines dropped (the terminal pads the screen, a table pads
// its last column).
std::string screenText(const std::string& text) {
  std::string out;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = expandTabs(std::string_view(text).substr(start, end - start));
    while (!line.empty() && (line.back() == ' ' || line.back() == '\r')) line.pop_back();
    out += line + "\n";
    start = end + 1;
  }
  while (out.size() >= 2 && out.ends_with("\n\n")) out.pop_back();
  if (out == "\n") out.clear();
  return out;
}

// Equal screens, or the first line where they differ (a listing's screen is
// too long to print whole).
::testing::AssertionResult SameScreen(const std::string& seen, const std::string& expected) {
  const std::string a = screenText(seen);
  const std::string b = screenText(expected);
  if (a == b) return ::testing::AssertionSuccess();
  std::size_t line = 1, i = 0;
  while (i < a.size() && i < b.size() && a[i] == b[i]) {
    if (a[i] == '\n') ++line;
    ++i;
  }
  const auto lineAt = [&](const std::string& text) {
    const std::size_t start = text.rfind('\n', i == 0 ? 0 : i - 1);
    const std::size_t from = start == std::string::npos || i == 0 ? 0 : start + 1;
    return text.substr(from, text.find('\n', from) - from);
  };
  return ::testing::AssertionFailure() << "the screen differs at line " << line << ":\n  seen:     " << lineAt(a)
                                       << "\n  expected: " << lineAt(b) << "\n(" << a.size() << " and " << b.size()
                                       << " bytes)";
}

bool tmuxInstalled() { return std::system("tmux -V >/dev/null 2>&1") == 0; }

// One tmux server of its own (its own socket and configuration) with one
// pane that runs the program. The pane's shell outlives the program (it
// records the program's process id and exit status in files, then sleeps):
// a pseudo-terminal whose last writer is gone may lose what was still on its
// way to tmux.
class Tmux {
 public:
  // The socket's path must stay short (a Unix socket name has about a
  // hundred bytes): it is given apart from the directory of the files.
  Tmux(const std::filesystem::path& dir, std::string socket) : dir_(dir), socket_(std::move(socket)) {
    std::ofstream(dir / "tmux.conf") << "set -g history-limit 50000\n"
                                        "set -g status off\n";
  }
  ~Tmux() { (void)std::system(("tmux -S " + shellQuoted(socket_) + " kill-server >/dev/null 2>&1").c_str()); }
  Tmux(const Tmux&) = delete;
  Tmux& operator=(const Tmux&) = delete;

  // Runs `program args` with `env` exported in a 400x50 pane (wide enough
  // for a wide table's lines); -u: the pane is UTF-8 whatever the locale of
  // the test.
  bool Start(const std::map<std::string, std::string>& env, const std::string& program,
             const std::vector<std::string>& args) {
    const auto script = dir_ / "run.sh";
    {
      std::ofstream out(script);
      // The script outlives an interrupt typed into the pane (a handler,
      // not an ignore: the program starts with the default disposition).
      out << "#!/bin/sh\ntrap : INT\n";
      for (const auto& [name, value] : env) out << "export " << name << "=" << shellQuoted(value) << "\n";
      out << "sh -c 'echo $$ >\"$1\"; shift; exec \"$@\"' sh " << shellQuoted((dir_ / "pid").string()) << " "
          << shellQuoted(program);
      for (const auto& arg : args) out << " " << shellQuoted(arg);
      out << "\necho $? >" << shellQuoted((dir_ / "status.tmp").string()) << "\n";
      out << "mv " << shellQuoted((dir_ / "status.tmp").string()) << " " << shellQuoted((dir_ / "status").string())
          << "\nexec sleep 600\n";
    }
    std::filesystem::permissions(script, std::filesystem::perms::owner_all);
    const std::string command = "tmux -u -S " + shellQuoted(socket_) + " -f " +
                                shellQuoted((dir_ / "tmux.conf").string()) + " new-session -d -x 400 -y 50 " +
                                shellQuoted("exec " + shellQuoted(script.string())) + " >/dev/null 2>&1";
    return std::system(command.c_str()) == 0;
  }

  // The whole pane: what scrolled away and the screen.
  std::string Capture() const { return query("capture-pane -p -J -S - -E -"); }
  // The program's exit status once it ended (128 + the signal when one ended it).
  std::optional<int> ExitStatus() const {
    std::ifstream in(dir_ / "status");
    int status = -1;
    if (!(in >> status)) return std::nullopt;
    return status;
  }
  // Types keys into the pane (tmux send-keys names: "C-c").
  void SendKeys(const std::string& keys) const { (void)query("send-keys " + keys); }

  pid_t ProgramPid() const {
    std::ifstream in(dir_ / "pid");
    pid_t pid = -1;
    in >> pid;
    return pid;
  }

 private:
  std::string query(const std::string& args) const {
    std::string out;
    FILE* pipe = ::popen(("tmux -S " + shellQuoted(socket_) + " " + args + " 2>/dev/null").c_str(), "r");
    if (!pipe) return out;
    char buffer[65536];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
    ::pclose(pipe);
    return out;
  }

  std::filesystem::path dir_;
  std::string socket_;
};

// What the screen showed while the program ran, and once it was over.
struct TerminalRun {
  std::vector<std::string> screens;  // captured while it ran
  std::string final;
  std::optional<int> status;
  bool ended = false;
};

// 1,500 generated instances across regions and groups: with all of them in
// scope the listing takes a first page and two follow-up pages.
class ProgressOnTerminal : public CommandsTest {
 protected:
  static void SetUpTestSuite() { StartSuiteSandbox({"--generate", "1500"}); }

  void SetUp() override {
    CommandsTest::SetUp();
    if (!tmuxInstalled()) GTEST_SKIP() << "tmux is not installed (scripts/bootstrap installs it)";
    LogIn();
  }

  // The environment of Monitoring(), with extra values.
  std::map<std::string, std::string> TerminalEnvironment(const std::map<std::string, std::string>& extra) const {
    auto env = Environment();
    env["CORVANCLOUD_COLOR"] = "false";
    env["MONITORING_EAST_ASIAN_WIDTH"] = "0";
    for (const auto& [name, value] : extra) env[name] = value;
    return env;
  }

  // Runs the plugin in a pane, reading the screen every 50 ms; `whileRunning`
  // sees each screen and may act on the program.
  TerminalRun RunOnTerminal(const std::vector<std::string>& args, const std::map<std::string, std::string>& extra,
                            const std::function<void(const std::string&, Tmux&)>& whileRunning = nullptr) {
    TerminalRun run;
    static int sessions = 0;
    const std::string session = "tmux" + std::to_string(++sessions);
    const auto dir = config_home_ / session;
    std::filesystem::create_directories(dir);
    Tmux tmux(dir, (suite_dir_ / session).string());
    if (!tmux.Start(TerminalEnvironment(extra), PluginProgram(), args)) {
      ADD_FAILURE() << "tmux did not start";
      return run;
    }
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    while (std::chrono::steady_clock::now() < deadline) {
      if (tmux.ExitStatus()) {
        run.ended = true;
        break;
      }
      run.screens.push_back(tmux.Capture());
      if (whileRunning) whileRunning(run.screens.back(), tmux);
      std::this_thread::sleep_for(50ms);
    }
    // The pane may still be drawing what the program wrote last.
    run.final = tmux.Capture();
    for (int i = 0; i < 100; ++i) {
      std::this_thread::sleep_for(50ms);
      std::string again = tmux.Capture();
      if (again == run.final) break;
      run.final = std::move(again);
    }
    run.status = tmux.ExitStatus();
    return run;
  }

  static bool anyScreenHolds(const TerminalRun& run, const std::string& text) {
    for (const auto& screen : run.screens) {
      if (screen.find(text) != std::string::npos) return true;
    }
    return false;
  }

  void DelaySearches() {
    AddFault({{"method", "POST"}, {"path", "/v3/resources/search"}, {"action", "delay"}, {"delay_ms", 400}, {"count", -1}});
  }
};

const std::vector<std::string> kListAll{"service-instances", "--all-regions", "--all-resource-groups"};

TEST_F(ProgressOnTerminal, AListingCountsWhatThePagesBroughtAndLeavesOnlyItsOutput) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::map<std::string, std::string> env;
    bool progress;
  };
  std::vector<std::string> quiet = kListAll;
  quiet.push_back("--quiet");
  std::vector<std::string> wide = kListAll;
  wide.insert(wide.end(), {"--output", "wide"});
  std::vector<std::string> tsv = kListAll;
  tsv.insert(tsv.end(), {"--output", "tsv"});
  const Case cases[] = {
      {"table", kListAll, {}, true},
      {"wide table", wide, {}, true},
      {"a dumb terminal shows none", kListAll, {{"TERM", "dumb"}}, false},
      {"--quiet shows none", quiet, {}, false},
      {"a machine output shows none", tsv, {}, false},
      {"the setting off shows none", kListAll, {{"MONITORING_PROGRESS", "off"}}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(sandbox_->ClearFaults());
    // What the command prints today, in a pipe and without delay.
    auto expected = Monitoring(c.args);
    ASSERT_EQ(expected.status, 0) << expected.err;
    ASSERT_EQ(expected.err, "");

    DelaySearches();
    ASSERT_TRUE(sandbox_->ClearRequests());
    auto run = RunOnTerminal(c.args, c.env);
    ASSERT_TRUE(run.ended);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(Recorded("POST", "/v3/resources/search").size(), 3u) << "a first page and two follow-up pages";
    // The count as the pages arrive: the first page's 5, then 1,005 with the
    // digits grouped.
    EXPECT_EQ(anyScreenHolds(run, "Listing service instances\u2026 1,005 found"), c.progress);
    EXPECT_EQ(anyScreenHolds(run, "found"), c.progress);
    EXPECT_TRUE(SameScreen(run.final, expected.out));
  }
}

// The lines of `screen` that `isProgress` takes, removed; answers how many there were.
std::size_t dropLines(std::string& screen, const std::function<bool(const std::string&)>& isProgress) {
  std::string kept;
  std::size_t dropped = 0;
  std::size_t start = 0;
  while (start < screen.size()) {
    std::size_t end = screen.find('\n', start);
    if (end == std::string::npos) end = screen.size();
    const std::string line = screen.substr(start, end - start);
    if (isProgress(line)) {
      ++dropped;
    } else {
      kept += line + "\n";
    }
    start = end + 1;
  }
  screen = std::move(kept);
  return dropped;
}

// For a screen reader: MONITORING_PROGRESS=plain prints plain lines that stay
// (no spinner, nothing redrawn or erased), also on a dumb terminal, between
// the lines of the output, which is otherwise unchanged.
TEST_F(ProgressOnTerminal, PlainProgressPrintsLinesThatStay) {
  const std::vector<std::string> alerts{"alert", "list", "--name", "dev-monitor"};
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::map<std::string, std::string> env;
    std::function<bool(const std::string&)> isProgress;
  };
  const std::regex count("Listing service instances\u2026 [0-9,]+ found");
  const Case cases[] = {
      {"a listing's count", kListAll, {{"MONITORING_PROGRESS", "plain"}},
       [&](const std::string& line) { return std::regex_match(line, count); }},
      {"a single call, on a dumb terminal", alerts, {{"MONITORING_PROGRESS", "Plain"}, {"TERM", "dumb"}},
       [](const std::string& line) {
         return line == "Waiting for the search service\u2026" || line == "Waiting for the alert API in us-south\u2026";
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(sandbox_->ClearFaults());
    auto expected = Monitoring(c.args);
    ASSERT_EQ(expected.status, 0) << expected.err;
    DelaySearches();
    AddFault({{"method", "GET"}, {"path", "/api/alerts"}, {"action", "delay"}, {"delay_ms", 1000}, {"count", -1}});
    auto run = RunOnTerminal(c.args, c.env);
    ASSERT_TRUE(run.ended);
    EXPECT_EQ(run.status, 0);
    EXPECT_FALSE(anyScreenHolds(run, "\u280b")) << "no spinner";
    std::string screen = screenText(run.final);
    EXPECT_GE(dropLines(screen, c.isProgress), 1u) << run.final;
    EXPECT_TRUE(SameScreen(screen, expected.out));
  }
}

TEST_F(ProgressOnTerminal, APipeGetsTodaysBytesWhateverTheWait) {
  for (const auto& args : {kListAll, std::vector<std::string>{"alert", "list", "--name", "dev-monitor"}}) {
    SCOPED_TRACE(args.front());
    ASSERT_TRUE(sandbox_->ClearFaults());
    auto expected = Monitoring(args);
    ASSERT_EQ(expected.status, 0) << expected.err;
    DelaySearches();
    AddFault({{"method", "GET"}, {"path", "/api/alerts"}, {"action", "delay"}, {"delay_ms", 800}, {"count", -1}});
    // TERM names a real terminal: only standard error being a pipe keeps the line away.
    auto env = TerminalEnvironment({{"TERM", "xterm-256color"}});
    auto piped = RunProgram(PluginProgram(), args, env, "", std::chrono::seconds(30));
    EXPECT_EQ(piped.status, expected.status);
    EXPECT_EQ(piped.out, expected.out);
    EXPECT_EQ(piped.err, expected.err);
  }
}

TEST_F(ProgressOnTerminal, ASingleCallShowsASpinnerWithWhatItWaitsFor) {
  const std::vector<std::string> args{"alert", "list", "--name", "dev-monitor"};
  auto expected = Monitoring(args);
  ASSERT_EQ(expected.status, 0) << expected.err;

  AddFault({{"method", "GET"}, {"path", "/api/alerts"}, {"action", "delay"}, {"delay_ms", 1000}, {"count", -1}});
  auto run = RunOnTerminal(args, {});
  ASSERT_TRUE(run.ended);
  EXPECT_EQ(run.status, 0);
  EXPECT_TRUE(anyScreenHolds(run, " Waiting for the alert API in us-south\u2026"));
  EXPECT_TRUE(SameScreen(run.final, expected.out + expected.err));
}

// While a call waits for its next attempt, the line says when it comes
// instead of a count that does not move; then the command ends as usual.
TEST_F(ProgressOnTerminal, ARetryShowsWhenTheNextAttemptComes) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    nlohmann::json busy;
    std::string line;
  };
  const nlohmann::json busyHeaders = {{"Retry-After", "2"}};
  const Case cases[] = {
      {"a listing", kListAll,
       {{"method", "POST"}, {"path", "/v3/resources/search"}, {"status", 503}, {"headers", busyHeaders}},
       "Listing service instances\u2026 retrying in 2 s, attempt 2 of 4"},
      {"a single call", {"alert", "list", "--name", "dev-monitor"},
       {{"method", "GET"}, {"path", "/api/alerts"}, {"status", 503}, {"headers", busyHeaders}},
       " Waiting for the alert API in us-south\u2026 retrying in 2 s, attempt 2 of 4"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(sandbox_->ClearFaults());
    auto expected = Monitoring(c.args);
    ASSERT_EQ(expected.status, 0) << expected.err;
    AddFault(c.busy);
    auto run = RunOnTerminal(c.args, {});
    ASSERT_TRUE(run.ended);
    EXPECT_EQ(run.status, 0) << run.final;
    EXPECT_TRUE(anyScreenHolds(run, c.line)) << (run.screens.empty() ? "" : run.screens.back());
    EXPECT_TRUE(SameScreen(run.final, expected.out + expected.err));
  }
}

TEST_F(ProgressOnTerminal, AFailureLeavesOnlyItsReport) {
  const std::vector<std::string> args{"alert", "list", "--name", "dev-monitor"};
  AddFault({{"method", "GET"}, {"path", "/api/alerts"}, {"status", 500}, {"body", "{\"error\":\"alert store down\"}"},
            {"count", -1}});
  auto expected = Monitoring(args);
  ASSERT_EQ(expected.status, 1);
  ASSERT_NE(expected.err.find("alert store down"), std::string::npos) << expected.err;

  ASSERT_TRUE(sandbox_->ClearFaults());
  AddFault({{"method", "GET"}, {"path", "/api/alerts"}, {"status", 500}, {"body", "{\"error\":\"alert store down\"}"},
            {"delay_ms", 1000}, {"count", -1}});
  auto run = RunOnTerminal(args, {});
  ASSERT_TRUE(run.ended);
  EXPECT_EQ(run.status, 1) << run.final;
  EXPECT_TRUE(anyScreenHolds(run, "Waiting for the alert API"));
  EXPECT_TRUE(SameScreen(run.final, expected.out + expected.err));
}

// The Windows program on a console: names beyond ASCII reach the screen
// whole whatever the code page (they go to the console as UTF-16), and the
// East Asian width rule follows the console's output code page. Wine gives
// the console code page 437 under C.UTF-8 and 932 under ja_JP.UTF-8.
TEST_F(ProgressOnTerminal, AConsoleShowsNamesWholeAndItsCodePageChoosesTheWidths) {
  if (!PluginIsWindows()) GTEST_SKIP() << "console code pages are the Windows program's";
  // "Überwachung-café" counts 16 columns, or 17 where the East Asian rule
  // makes é (East Asian Ambiguous; Ü is not) two wide; "staging & qa <eu>"
  // counts 17 either way. The
  // blanks after each, up to their region, tell how wide the table took
  // the first.
  const std::string name = "\u00dcberwachung-caf\u00e9";
  const std::string ascii = "staging & qa <eu>";
  auto widthBeyondASCII = [&](const char* locale) -> long {
    SCOPED_TRACE(locale);
    auto run = RunOnTerminal({"service-instances", "-r", "eu-de", "--all-resource-groups"},
                             {{"LC_ALL", locale}, {"MONITORING_EAST_ASIAN_WIDTH", ""}});
    EXPECT_TRUE(run.ended);
    EXPECT_EQ(run.status, 0);
    auto blanksAfter = [&](const std::string& text) -> long {
      const std::size_t at = run.final.find(text);
      const std::size_t region = at == std::string::npos ? at : run.final.find("eu-de", at);
      if (region == std::string::npos) return -100;
      return static_cast<long>(region - at - text.size());
    };
    // The whole name reached the screen, whatever the console's code page.
    EXPECT_NE(run.final.find(name), std::string::npos) << run.final;
    return 17 + blanksAfter(ascii) - blanksAfter(name);
  };
  EXPECT_EQ(widthBeyondASCII("C.UTF-8"), 16);      // code page 437
  EXPECT_EQ(widthBeyondASCII("ja_JP.UTF-8"), 17);  // code page 932
}

// Ctrl-C on a Windows console (wine hands the key to the console as a
// control event): the live line goes, the console is left as it was, and
// the program ends with the status a POSIX shell gives an interrupt.
TEST_F(ProgressOnTerminal, CtrlCOnAConsoleErasesTheLine) {
  if (!PluginIsWindows()) GTEST_SKIP() << "the POSIX build's interrupt is a signal (TerminationErasesTheLine)";
  DelaySearches();
  bool typed = false;
  auto run = RunOnTerminal(kListAll, {}, [&](const std::string& screen, Tmux& tmux) {
    if (!typed && screen.find(" found") != std::string::npos) {
      tmux.SendKeys("C-c");
      typed = true;
    }
  });
  ASSERT_TRUE(typed) << "the live line never showed";
  ASSERT_TRUE(run.ended);
  EXPECT_EQ(run.status, 130);
  EXPECT_EQ(screenText(run.final), "Listing service instances for all region and for all resource group(s)...\n");
}

TEST_F(ProgressOnTerminal, TerminationErasesTheLine) {
  SKIP_FOR_WINDOWS_PLUGIN("SIGTERM sent by kill is POSIX only (wine ends the program without a console event)");
  DelaySearches();
  bool signalled = false;
  auto run = RunOnTerminal(kListAll, {}, [&](const std::string& screen, Tmux& tmux) {
    if (!signalled && screen.find(" found") != std::string::npos) {
      signalled = ::kill(tmux.ProgramPid(), SIGTERM) == 0;
    }
  });
  ASSERT_TRUE(signalled) << "the live line never showed";
  ASSERT_TRUE(run.ended);
  EXPECT_EQ(run.status, 128 + SIGTERM);
  // Only what standard output had by then, the line naming the scope, and
  // the shell's own notice of the signal.
  EXPECT_EQ(screenText(run.final),
            "Listing service instances for all region and for all resource group(s)...\nTerminated\n");
}

TEST_F(ProgressOnTerminal, TheTraceFileNeverHoldsTheLine) {
  DelaySearches();
  const auto trace = config_home_ / "trace.log";
  auto run = RunOnTerminal(kListAll, {{"CORVANCLOUD_TRACE", trace.string()}});
  ASSERT_TRUE(run.ended);
  EXPECT_EQ(run.status, 0);
  EXPECT_TRUE(anyScreenHolds(run, " found"));
  std::ifstream in(trace, std::ios::binary);
  const std::string traced((std::istreambuf_iterator<char>(in)), {});
  EXPECT_NE(traced.find("/v3/resources/search"), std::string::npos);
  EXPECT_EQ(traced.find("Listing service instances\u2026"), std::string::npos);
  EXPECT_EQ(traced.find("\x1b[K"), std::string::npos);
}

}  // namespace
}  // namespace monitoring::e2e
