// What people and scripts meet when something happens at the wrong moment:
// keys typed before a question, a terminal that stops taking output (Ctrl-S),
// a pipe that another program left non-blocking, an input that has already
// ended, a configuration directory that is only a typo. Each row sets the
// scene, runs the built plugin (in a pipe or on a pseudo-terminal) and
// checks its exit status, what it printed as `cat -v` shows it, and the
// host files before and after.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <iostream>
#include <thread>

#include "e2e/commands_fixture.hpp"
#include "e2e/plugin_runner.hpp"
#include "support/pty_child.hpp"

namespace monitoring::e2e {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test_support::PtyChild;

// The bytes as `cat -v` shows them.
std::string CatV(std::string_view bytes) {
  std::string out;
  for (unsigned char c : bytes) {
    if (c >= 128) {
      out += "M-";
      c -= 128;
    }
    if (c == '\n' || c == '\t' || (c >= 32 && c < 127)) out += static_cast<char>(c);
    else if (c == 127) out += "^?";
    else {
      out += '^';
      out += static_cast<char>(c + 64);
    }
  }
  return out;
}

std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  for (std::size_t at; (at = text.find(from)) != std::string::npos;) text.replace(at, from.size(), to);
  return text;
}

// Where a row runs the plugin.
enum class Stage {
  Pipes,               // standard input on /dev/null, output and error output on pipes
  SlowNonBlockingPipe,  // the same, with standard output on a small non-blocking pipe read slowly
  Terminal,             // everything on a pseudo-terminal, as a person at it
};

enum class HostFiles {
  Unchanged,   // byte for byte as before the run
  NotCreated,  // the row's configuration directory was never made
};

struct Outcome {
  int status = -1;  // exit status, 128 + the signal that ended it, -1 when it never ended
  std::string out;  // standard output; on a terminal, everything the terminal showed
  std::string err;
};

class UnluckyMoments : public CommandsTest {
 protected:
  static void SetUpTestSuite() { StartSuiteSandbox({}); }

  void SetUp() override {
    CommandsTest::SetUp();
    LogIn();
  }

  std::map<std::string, std::string> PluginEnvironment(const std::map<std::string, std::string>& extra) const {
    auto env = Environment();
    env["CORVANCLOUD_COLOR"] = "false";
    env["MONITORING_EAST_ASIAN_WIDTH"] = "0";
    env["TERM"] = "dumb";
    for (const auto& [name, value] : extra) env[name] = value;
    return env;
  }

  // Waits until the sandbox holds a search it has not answered yet.
  static bool SearchInFlight() {
    for (int i = 0; i < 600; ++i) {
      for (const auto& request : sandbox_->Requests()) {
        if (request["path"] == "/v3/resources/search" && request["status"].is_null()) return true;
      }
      std::this_thread::sleep_for(10ms);
    }
    return false;
  }

  static Outcome RunInPipes(const std::vector<std::string>& args, const std::map<std::string, std::string>& env,
                            bool slowNonBlockingOut);
  static Outcome RunOnTerminal(const std::vector<std::string>& args, const std::map<std::string, std::string>& env,
                               const std::function<void(PtyChild&)>& meanwhile);
};

[[noreturn]] void ExecPlugin(const std::vector<std::string>& args, const std::map<std::string, std::string>& env) {
  for (const auto& [name, value] : env) ::setenv(name.c_str(), value.c_str(), 1);
  std::vector<std::string> copy = args;
  std::string program = PluginProgram();
  std::vector<char*> argv{program.data()};
  for (auto& arg : copy) argv.push_back(arg.data());
  argv.push_back(nullptr);
  ::execv(program.c_str(), argv.data());
  ::_exit(127);
}

int StatusOf(int wait) {
  if (WIFEXITED(wait)) return WEXITSTATUS(wait);
  if (WIFSIGNALED(wait)) return 128 + WTERMSIG(wait);
  return -1;
}

Outcome UnluckyMoments::RunInPipes(const std::vector<std::string>& args, const std::map<std::string, std::string>& env,
                                   bool slowNonBlockingOut) {
  Outcome outcome;
  int out[2], err[2];
  if (::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0) return outcome;
  if (slowNonBlockingOut) {
    // As a parent such as node leaves a pipe it shares: non-blocking, and
    // here as small as a pipe gets, so that the reader lags behind at once.
    ::fcntl(out[1], F_SETPIPE_SZ, 4096);
    ::fcntl(out[1], F_SETFL, ::fcntl(out[1], F_GETFL) | O_NONBLOCK);
  }
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int null = ::open("/dev/null", O_RDONLY);
    ::dup2(null, STDIN_FILENO);
    ::dup2(out[1], STDOUT_FILENO);
    ::dup2(err[1], STDERR_FILENO);
    ExecPlugin(args, env);
  }
  ::close(out[1]);
  ::close(err[1]);
  pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
  std::string* into[2] = {&outcome.out, &outcome.err};
  int open = 2;
  const auto deadline = std::chrono::steady_clock::now() + 30s;
  while (open > 0 && std::chrono::steady_clock::now() < deadline) {
    if (::poll(fds, 2, 1000) <= 0) continue;
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      // A slow reader: a kilobyte at a time, with a pause.
      char buffer[1024];
      const ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
      if (n <= 0) {
        ::close(fds[i].fd);
        fds[i].fd = -1;
        --open;
        continue;
      }
      into[i]->append(buffer, static_cast<std::size_t>(n));
      if (i == 0 && slowNonBlockingOut) std::this_thread::sleep_for(1ms);
    }
  }
  for (auto& fd : fds) {
    if (fd.fd >= 0) ::close(fd.fd);
  }
  int wait = 0;
  if (open > 0) ::kill(pid, SIGKILL);
  ::waitpid(pid, &wait, 0);
  outcome.status = open > 0 ? -1 : StatusOf(wait);
  return outcome;
}

Outcome UnluckyMoments::RunOnTerminal(const std::vector<std::string>& args,
                                      const std::map<std::string, std::string>& env,
                                      const std::function<void(PtyChild&)>& meanwhile) {
  Outcome outcome;
  PtyChild child([&]() -> int { ExecPlugin(args, env); });
  if (!child.started()) return outcome;
  if (meanwhile) meanwhile(child);
  const auto wait = child.waitExit(10s);
  child.readToEnd(100ms);
  outcome.out = child.transcript();
  if (wait) outcome.status = StatusOf(*wait);
  return outcome;
}

struct Row {
  const char* name;
  std::function<void()> setup;
  std::vector<std::string> args;
  std::map<std::string, std::string> env;  // on top of the plugin's ("$DIR": this test's configuration directory)
  Stage stage;
  std::function<void(PtyChild&)> meanwhile;  // what the person at the terminal does
  int wantStatus;
  std::string wantOut;  // as cat -v shows it, "$DIR" for the directory; "=plain run": what a plain run prints
  std::string wantErr;
  HostFiles wantFiles;
};

const std::string kNotAsked = "FAILED\nCould not read from input: EOF\nUse --force to confirm without a question.\n\n";
const std::string kQuestion =
    "You already have prod-monitor configured to receive platform metrics. Do you confirm to stop it? [y/N]> ";

TEST_F(UnluckyMoments, EachAsThePersonOrTheScriptMeetsIt) {
  SKIP_FOR_WINDOWS_PLUGIN("pseudo-terminals, job control, non-blocking pipes and /dev/null are POSIX mechanisms");
  const std::vector<std::string> listAll = {"service-instances", "--all-regions", "--all-resource-groups", "--output",
                                            "json"};
  auto delaySearches = [this](int ms) {
    return [this, ms] {
      AddFault({{"method", "POST"}, {"path", "/v3/resources/search"}, {"action", "delay"}, {"delay_ms", ms},
                {"count", -1}});
    };
  };
  const Row rows[] = {
      // A script in a pipe: what the pipe takes, it gets whole.
      {"standard output a non-blocking pipe with a slow reader", nullptr, listAll, {}, Stage::SlowNonBlockingPipe,
       nullptr, 0, "=plain run", "", HostFiles::Unchanged},
      // Nobody can answer: nothing is asked, nothing changes.
      {"--force=false < /dev/null", nullptr, {"platform-metrics-receiver", "-n", "dev-monitor", "--force=false"}, {},
       Stage::Pipes, nullptr, 1, "", kNotAsked, HostFiles::Unchanged},
      // A typo in the variable: said so, and nothing is made there.
      {"CORVANCLOUD_CONFIG_HOME that does not exist", nullptr, {"service-instances"},
       {{"CORVANCLOUD_CONFIG_HOME", "$DIR/typo"}}, Stage::Pipes, nullptr, 2, "",
       "configuration error: The configuration directory $DIR/typo named in CORVANCLOUD_CONFIG_HOME does not "
       "exist.\n",
       HostFiles::NotCreated},
      // A "y" typed while the command searches, then "n" to the question:
      // the "n" is the answer.
      {"input typed before the question", delaySearches(1500),
       {"platform-metrics-receiver", "-n", "dev-monitor"}, {}, Stage::Terminal,
       [](PtyChild& terminal) {
         ASSERT_TRUE(SearchInFlight());
         terminal.type("y\r");
         ASSERT_TRUE(terminal.readUntil(kQuestion));
         terminal.type("n\r");
       },
       0, "y^M\n" + kQuestion + "n^M\nNothing was changed.^M\n", "", HostFiles::Unchanged},
      // Ctrl-S while the live line shows, and the command ends meanwhile:
      // SIGTERM still ends it at once.
      {"a terminal that stops taking output, then SIGTERM", delaySearches(2000), {"service-instances"},
       {{"TERM", "xterm-256color"}}, Stage::Terminal,
       [](PtyChild& terminal) {
         ASSERT_TRUE(terminal.readUntil("found"));
         terminal.type("\x13");  // Ctrl-S: the terminal takes no more output
         // The first page arrives meanwhile: the line's count changes and
         // the table is due.
         std::this_thread::sleep_for(2500ms);
         const auto signalled = std::chrono::steady_clock::now();
         ASSERT_EQ(::kill(terminal.pid(), SIGTERM), 0);
         const auto ended = terminal.waitExit(5s);
         const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                                  signalled);
         std::cout << "[ info     ] ended " << took.count() << " ms after SIGTERM on a stopped terminal\n";
         EXPECT_TRUE(ended) << "still running " << took.count() << " ms after SIGTERM";
       },
       128 + SIGTERM,
       "Listing service instances for us-south region and for Default resource group(s)...^M\n"
       "^MListing service instances\xE2\x80\xA6 0 found^[[K",
       "", HostFiles::Unchanged},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    ASSERT_TRUE(sandbox_->ClearFaults());
    ASSERT_TRUE(sandbox_->ClearRequests());
    std::string wantOut = row.wantOut;
    if (wantOut == "=plain run") {
      const auto plain = Monitoring(row.args);
      ASSERT_EQ(plain.status, 0) << plain.err;
      ASSERT_GT(plain.out.size(), 2 * 4096u) << "the output must not fit the pipe";
      wantOut = CatV(plain.out);
    }
    if (row.setup) row.setup();
    std::map<std::string, std::string> extra;
    for (const auto& [name, value] : row.env) extra[name] = Replaced(value, "$DIR", config_home_.string());
    const auto env = PluginEnvironment(extra);
    const std::string before = ReadConfigFile();

    const Outcome run = row.stage == Stage::Terminal
                            ? RunOnTerminal(row.args, env, row.meanwhile)
                            : RunInPipes(row.args, env, row.stage == Stage::SlowNonBlockingPipe);

    EXPECT_EQ(run.status, row.wantStatus) << run.out << run.err;
    EXPECT_EQ(Replaced(CatV(run.out), config_home_.string(), "$DIR"), Replaced(wantOut, "\xE2\x80\xA6", "M-bM-^@M-&"));
    EXPECT_EQ(Replaced(CatV(run.err), config_home_.string(), "$DIR"), row.wantErr);
    EXPECT_EQ(ReadConfigFile(), before) << "the host file changed";
    EXPECT_TRUE(Recorded("PATCH", "/v2/resource_instances").empty()) << "an instance was changed";
    if (row.wantFiles == HostFiles::NotCreated) {
      EXPECT_FALSE(fs::exists(config_home_ / "typo")) << "the directory of the typo was created";
    }
  }
}

}  // namespace
}  // namespace monitoring::e2e
