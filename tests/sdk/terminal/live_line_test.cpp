#include "sdk/terminal/live_line.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <ostream>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "base/held_secrets.hpp"
#include "sdk/terminal/checked_output.hpp"
#include "sdk/terminal/colors.hpp"
#include "support/pty_child.hpp"

namespace monitoring::sdk::terminal {
namespace {

using namespace std::chrono_literals;

TEST(LiveLineWanted, OnlyOnATerminalThatCanShowIt) {
  struct Case {
    const char* name;
    bool terminal;
    const char* term;
    bool wanted;
  };
  const Case cases[] = {
      {"terminal", true, "xterm-256color", true},
      {"not a terminal", false, "xterm-256color", false},
      {"TERM unset", true, nullptr, false},
      {"TERM empty", true, "", false},
      {"dumb terminal", true, "dumb", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(LiveLineWantedFor(c.terminal, c.term), c.wanted);
  }
}

TEST(FitToColumns, CutsByDisplayColumnsAndKeepsColoursClosed) {
  struct Case {
    const char* name;
    std::string text;
    std::size_t columns;
    std::string fitted;
  };
  const Case cases[] = {
      {"fits", "Listing… 5 found", 40, "Listing… 5 found"},
      {"exactly", "abcdef", 6, "abcdef"},
      {"cut", "abcdef", 4, "abcd"},
      {"wide characters never split", "表示中です", 5, "表示"},
      {"colour sequences take no column", "\x1b[36;1mab\x1b[0mcd", 4, "\x1b[36;1mab\x1b[0mcd"},
      {"a cut colour is closed", "\x1b[36;1mabcdef\x1b[0m", 3, "\x1b[36;1mabc\x1b[0m"},
      {"broken UTF-8 counts as one column", "a\xff" "bc", 2, "a\xff"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(FitToColumns(c.text, c.columns), c.fitted);
  }
}

// The far end of a pipe that stands for the terminal.
class Terminal {
 public:
  Terminal() {
    int fds[2];
    EXPECT_EQ(::pipe2(fds, O_CLOEXEC), 0);
    read_ = fds[0];
    write_ = fds[1];
  }
  ~Terminal() {
    ::close(read_);
    ::close(write_);
  }
  int fd() const { return write_; }
  // Fills the pipe to the brim, as a terminal that stopped taking output
  // (Ctrl-S) has no room left.
  void StopTakingOutput() {
    const std::string self = "/proc/self/fd/" + std::to_string(write_);
    const int filler = ::open(self.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(filler, 0);
    const std::string block(4096, 'x');
    while (::write(filler, block.data(), block.size()) > 0) {
    }
    ::close(filler);
  }
  // Everything written so far (waiting up to `wait` for the first byte).
  std::string Drain(std::chrono::milliseconds wait = 0ms) {
    std::string out;
    pollfd p{read_, POLLIN, 0};
    int timeout = static_cast<int>(wait.count());
    while (::poll(&p, 1, timeout) > 0) {
      char buffer[4096];
      const ssize_t n = ::read(read_, buffer, sizeof buffer);
      if (n <= 0) break;
      out.append(buffer, static_cast<std::size_t>(n));
      timeout = 0;
    }
    return out;
  }
  // Waits until `text` arrived; answers everything read.
  std::string WaitFor(const std::string& text) {
    std::string seen;
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    while (seen.find(text) == std::string::npos && std::chrono::steady_clock::now() < deadline) {
      seen += Drain(50ms);
    }
    return seen;
  }

 private:
  int read_ = -1;
  int write_ = -1;
};

LiveLine::Options now(int fd, bool spinner = false) {
  return {.fd = fd, .spinner = spinner, .showFrom = LiveClock::now(), .interval = 10ms};
}

TEST(LiveLine, ShowsOnlyAfterItsDelay) {
  Terminal terminal;
  LiveLine line("waiting", {.fd = terminal.fd(), .showFrom = LiveClock::now() + 300ms, .interval = 10ms});
  EXPECT_EQ(terminal.Drain(150ms), "");
  EXPECT_EQ(terminal.WaitFor("waiting"), "\rwaiting\x1b[K");
}

TEST(LiveLine, RedrawsOnlyWhatChangedAndIsErasedAtTheEnd) {
  Terminal terminal;
  {
    LiveLine line("Listing… 0 found", now(terminal.fd()));
    EXPECT_EQ(terminal.WaitFor("0 found"), "\rListing… 0 found\x1b[K");
    // Unchanged text: no redraw however many ticks pass.
    EXPECT_EQ(terminal.Drain(60ms), "");
    line.SetText("Listing… 1,005 found");
    EXPECT_EQ(terminal.WaitFor("1,005"), "\rListing… 1,005 found\x1b[K");
  }
  EXPECT_EQ(terminal.Drain(), "\r\x1b[K");
}

// The line shows what a command waits for, which may name something a
// service said: it passes the same filter as every other shown text.
TEST(LiveLine, ItsTextMasksTheSecretsOfTheRun) {
  ForgetHeldSecrets();
  HoldSecret("r-refresh-5f1e2d3c");
  Terminal terminal;
  {
    LiveLine line("Waiting for r-refresh-5f1e2d3c…", now(terminal.fd()));
    EXPECT_EQ(terminal.WaitFor("…"), "\rWaiting for [REDACTED]…\x1b[K");
    line.SetText("Still waiting for eyJh.eyJp.c2ln…");
    EXPECT_EQ(terminal.WaitFor("…"), "\rStill waiting for [REDACTED]…\x1b[K");
  }
  terminal.Drain();
  ForgetHeldSecrets();
}

TEST(LiveLine, ASpinnerTurns) {
  SetErrColorSwitch(false);
  Terminal terminal;
  std::string seen;
  {
    LiveLine line("Waiting for the alert API in us-south…", now(terminal.fd(), /*spinner=*/true));
    seen = terminal.WaitFor("\r⠙ Waiting");
  }
  EXPECT_NE(seen.find("\r⠋ Waiting for the alert API in us-south…\x1b[K"), std::string::npos) << seen;
}

// For a screen reader: each text once, on a line of its own, without
// colours or a spinner, and nothing erased at the end.
TEST(LiveLine, APlainLineIsPrintedOncePerTextAndStays) {
  SetErrColorSwitch(true);
  Terminal terminal;
  {
    LiveLine line("Listing… \x1b[36;1m0\x1b[0m found",
                  {.fd = terminal.fd(), .spinner = true, .showFrom = LiveClock::now(), .interval = 10ms, .plain = true});
    EXPECT_EQ(terminal.WaitFor("found\n"), "Listing… 0 found\n");
    EXPECT_EQ(terminal.Drain(60ms), "");
    line.SetText("Listing… \x1b[36;1m1,005\x1b[0m found");
    EXPECT_EQ(terminal.WaitFor("found\n"), "Listing… 1,005 found\n");
  }
  EXPECT_EQ(terminal.Drain(), "");
  SetErrColorSwitch(false);
}

// Every write to a standard stream goes out with the line erased first; the
// line may come back afterwards, never in the middle of the write.
TEST(LiveLine, AWriteThroughTheCheckedBufferErasesItFirst) {
  Terminal terminal;
  std::string seen;
  {
    LiveLine line("working", now(terminal.fd()));
    seen = terminal.WaitFor("working");
    CheckedOutputBuffer buffer(terminal.fd(), [] {});
    std::ostream out(&buffer);
    out << "result line\n";
    out.flush();
    // Back at the start of a line: the live line returns below the result.
    seen += terminal.WaitFor("result line\n\rworking\x1b[K");
  }
  seen += terminal.Drain();
  EXPECT_EQ(seen, "\rworking\x1b[K\r\x1b[Kresult line\n\rworking\x1b[K\r\x1b[K");
}

// A prompt waits on its own line: the live line stays away until a line
// break puts the cursor back at the start of a line.
TEST(LiveLine, StaysAwayWhileTheCursorIsInsideALine) {
  Terminal terminal;
  LiveLine line("working", now(terminal.fd()));
  terminal.WaitFor("working");
  {
    StandardWrite write(/*terminal=*/true);
    write.Wrote("Continue? [y/N] ");
  }
  EXPECT_EQ(terminal.Drain(80ms), "\r\x1b[K");
  {
    StandardWrite write(/*terminal=*/true);
    write.Wrote("\n");
  }
  EXPECT_EQ(terminal.WaitFor("working"), "\rworking\x1b[K");
  // Writes to a stream that is not on the terminal do not move its cursor.
  {
    StandardWrite write(/*terminal=*/false);
    write.Wrote("to a file, no line break");
  }
  EXPECT_EQ(terminal.WaitFor("working"), "\r\x1b[K\rworking\x1b[K");
}

// Ctrl-C and SIGTERM leave no line behind, and still do what they did
// before: the process ends by the signal.
TEST(LiveLine, ASignalErasesItAndThenEndsTheProcess) {
  for (int signal : {SIGINT, SIGTERM}) {
    SCOPED_TRACE(signal);
    Terminal terminal;
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // As a program started from a shell has them, whatever the test runner inherited.
      ::signal(SIGINT, SIG_DFL);
      ::signal(SIGTERM, SIG_DFL);
      LiveLine line("working", now(terminal.fd()));
      ::pause();
      ::_exit(0);
    }
    EXPECT_EQ(terminal.WaitFor("working"), "\rworking\x1b[K");
    ::kill(child, signal);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), signal);
    EXPECT_EQ(terminal.Drain(), "\r\x1b[K");
  }
}

// A terminal that takes no more output: the line neither waits for it nor
// makes anything else wait, and a signal still ends the process at once.
TEST(LiveLine, NeverWaitsForATerminalThatStoppedTakingOutput) {
  Terminal terminal;
  terminal.StopTakingOutput();
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::signal(SIGTERM, SIG_DFL);
    {
      // Drawn, changed, drawn again and erased: none of it may wait.
      LiveLine line("working", now(terminal.fd()));
      std::this_thread::sleep_for(50ms);
      line.SetText("still working");
      std::this_thread::sleep_for(50ms);
    }
    LiveLine line("waiting for the signal", now(terminal.fd()));
    std::this_thread::sleep_for(50ms);
    ::kill(::getpid(), SIGTERM);
    ::pause();
    ::_exit(0);
  }
  int status = 0;
  pid_t ended = 0;
  for (int i = 0; i < 500 && ended == 0; ++i) {
    ended = ::waitpid(child, &status, WNOHANG);
    if (ended == 0) std::this_thread::sleep_for(10ms);
  }
  if (ended == 0) {
    ::kill(child, SIGKILL);
    ::waitpid(child, &status, 0);
    FAIL() << "the line waited for a terminal that takes nothing";
  }
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(WTERMSIG(status), SIGTERM);
}

// Only the terminal's foreground job draws: a job in the background (started
// with &, or after Ctrl-Z and bg) would draw over the shell's prompt.
TEST(LiveLine, OnlyTheForegroundJobDrawsIt) {
  test_support::PtyChild child([] {
    const pid_t background = ::fork();
    if (background == 0) {
      ::setpgid(0, 0);
      {
        LiveLine line("from the background", now(STDERR_FILENO));
        std::this_thread::sleep_for(150ms);
      }
      ::_exit(0);
    }
    int status = 0;
    ::waitpid(background, &status, 0);
    {
      LiveLine line("from the foreground", now(STDERR_FILENO));
      std::this_thread::sleep_for(150ms);
    }
    return 0;
  });
  ASSERT_TRUE(child.started());
  ASSERT_TRUE(child.waitExit());
  child.readToEnd(200ms);
  EXPECT_EQ(child.transcript(), "\rfrom the foreground\x1b[K\r\x1b[K");
}

}  // namespace
}  // namespace monitoring::sdk::terminal
