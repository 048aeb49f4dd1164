// Questions on a real terminal: a child process runs the prompt on the slave
// side of a pseudo-terminal (its controlling terminal) and the test types on
// the master side, as a user would.

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <iostream>
#include <optional>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "sdk/terminal/colors.hpp"
#include "sdk/terminal/ui.hpp"

namespace monitoring::sdk::terminal {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

class PtyChild {
 public:
  explicit PtyChild(const std::function<int()>& body) {
    if (::openpty(&master_, &slave_, nullptr, nullptr, nullptr) != 0) return;
    std::cout.flush();
    std::fflush(nullptr);
    pid_ = ::fork();
    if (pid_ == 0) {
      ::close(master_);
      ::setsid();
      ::ioctl(slave_, TIOCSCTTY, 0);
      ::dup2(slave_, STDIN_FILENO);
      ::dup2(slave_, STDOUT_FILENO);
      ::dup2(slave_, STDERR_FILENO);
      const int code = body();
      std::cout.flush();
      std::fflush(nullptr);
      ::_exit(code);
    }
  }
  ~PtyChild() {
    if (pid_ > 0 && !status_) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    if (master_ >= 0) ::close(master_);
    if (slave_ >= 0) ::close(slave_);
  }
  PtyChild(const PtyChild&) = delete;
  PtyChild& operator=(const PtyChild&) = delete;

  bool started() const { return pid_ > 0; }
  pid_t pid() const { return pid_; }
  // The parent's own descriptor of the terminal; its mode outlives the child.
  int terminal() const { return slave_; }
  const std::string& transcript() const { return transcript_; }

  // Collects output until it contains marker or the time is up.
  bool readUntil(std::string_view marker, std::chrono::milliseconds timeout = 5s) {
    const auto deadline = Clock::now() + timeout;
    while (transcript_.find(marker) == std::string::npos) {
      if (!readSome(deadline)) return false;
    }
    return true;
  }
  // Collects output until the child closes the terminal or the time is up.
  void readToEnd(std::chrono::milliseconds timeout = 5s) {
    const auto deadline = Clock::now() + timeout;
    while (readSome(deadline)) {
    }
  }
  bool waitForEcho(bool on, std::chrono::milliseconds timeout = 5s) {
    const auto deadline = Clock::now() + timeout;
    while (Clock::now() < deadline) {
      termios mode{};
      if (::tcgetattr(slave_, &mode) == 0 && ((mode.c_lflag & ECHO) != 0) == on) return true;
      std::this_thread::sleep_for(5ms);
    }
    return false;
  }
  void type(std::string_view keys) {
    ASSERT_EQ(::write(master_, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
  }
  // The child's wait status, or nothing when it has not ended in time.
  std::optional<int> waitExit(std::chrono::milliseconds timeout = 5s) {
    const auto deadline = Clock::now() + timeout;
    while (!status_ && Clock::now() < deadline) {
      int status = 0;
      if (::waitpid(pid_, &status, WNOHANG) == pid_) {
        status_ = status;
      } else {
        std::this_thread::sleep_for(5ms);
      }
    }
    return status_;
  }

 private:
  bool readSome(Clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) return false;
    pollfd p{master_, POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) return false;
    char buffer[512];
    const ssize_t n = ::read(master_, buffer, sizeof buffer);
    if (n <= 0) return false;
    transcript_.append(buffer, static_cast<std::size_t>(n));
    return true;
  }

  int master_ = -1;
  int slave_ = -1;
  pid_t pid_ = -1;
  std::optional<int> status_;
  std::string transcript_;
};

bool echoOn(int fd) {
  termios mode{};
  return ::tcgetattr(fd, &mode) == 0 && (mode.c_lflag & ECHO) != 0 && (mode.c_lflag & ICANON) != 0;
}

// Child: asks for a password on the terminal and reports, without showing
// the password, whether it was read right and the terminal given back.
int askPasswordChild(const std::string& expected) {
  SetColorSwitch(false);
  auto ui = NewUI(std::cin, std::cout, std::cerr, STDIN_FILENO);
  auto password = ui->AskForPassword("Password");
  struct sigaction interrupt {};
  ::sigaction(SIGINT, nullptr, &interrupt);
  const bool ok = password && *password == expected && echoOn(STDIN_FILENO) &&
                  interrupt.sa_handler == SIG_DFL;
  std::cout << (ok ? "RESULT:ok" : "RESULT:bad") << std::endl;
  return ok ? 0 : 3;
}

TEST(HiddenInput, ReadsWithoutEchoAndRestoresTheTerminal) {
  struct Case {
    const char* name;
    std::string keys;
    std::string expected;
  };
  const Case cases[] = {
      {"enter ends the line", "s3cret\r", "s3cret"},
      {"backspace removes the last character", "s3cX\x7fret\r", "s3cret"},
      {"backspace removes a whole multi-byte character", "s3c\xc3\xa9\x7fret\r", "s3cret"},
      {"blanks are kept", " pass word \r", " pass word "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PtyChild child([&] { return askPasswordChild(c.expected); });
    ASSERT_TRUE(child.started());
    ASSERT_TRUE(child.readUntil("Password> ")) << child.transcript();
    ASSERT_TRUE(child.waitForEcho(false));
    child.type(c.keys);
    child.readUntil("RESULT:");
    child.readUntil("\n");
    auto status = child.waitExit();
    ASSERT_TRUE(status);
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << child.transcript();
    // Nothing typed shows; the prompt writes the line break itself.
    EXPECT_EQ(child.transcript(), "Password> \r\nRESULT:ok\r\n");
    EXPECT_TRUE(echoOn(child.terminal()));
  }
}

TEST(HiddenInput, InterruptOrTerminationRestoresEchoAndExitsWithTwo) {
  struct Case {
    const char* name;
    bool byKeyboard;  // Ctrl-C on the terminal, else SIGTERM from outside
  };
  const Case cases[] = {{"Ctrl-C", true}, {"termination signal", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PtyChild child([] {
      SetColorSwitch(false);
      auto ui = NewUI(std::cin, std::cout, std::cerr, STDIN_FILENO);
      (void)ui->AskForPassword("Password");
      return 5;
    });
    ASSERT_TRUE(child.started());
    ASSERT_TRUE(child.readUntil("Password> "));
    ASSERT_TRUE(child.waitForEcho(false));
    child.type("half");
    if (c.byKeyboard) {
      child.type("\x03");
    } else {
      ::kill(child.pid(), SIGTERM);
    }
    auto status = child.waitExit();
    ASSERT_TRUE(status) << "the read did not end";
    ASSERT_TRUE(WIFEXITED(*status)) << "ended by signal " << WTERMSIG(*status);
    EXPECT_EQ(WEXITSTATUS(*status), 2);
    EXPECT_TRUE(echoOn(child.terminal()));
    child.readToEnd(200ms);
    EXPECT_EQ(child.transcript().find("half"), std::string::npos);
  }
}

TEST(ConsoleInput, AnswersAreNotEchoedTwiceOnATerminal) {
  PtyChild child([] {
    SetColorSwitch(false);
    auto ui = NewUI(std::cin, std::cout, std::cerr, STDIN_FILENO);
    auto sure = ui->Confirm("Sure?");
    std::cout << (sure && *sure ? "RESULT:yes" : "RESULT:other") << std::endl;
    return 0;
  });
  ASSERT_TRUE(child.started());
  ASSERT_TRUE(child.readUntil("Sure?> "));
  child.type("yes\r");
  ASSERT_TRUE(child.readUntil("RESULT:"));
  child.readUntil("\n");
  ASSERT_TRUE(child.waitExit());
  // The terminal echoes the typed line once; the prompt adds nothing.
  EXPECT_EQ(child.transcript(), "Sure?> yes\r\nRESULT:yes\r\n");
}

}  // namespace
}  // namespace monitoring::sdk::terminal
