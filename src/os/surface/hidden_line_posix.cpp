// Reading a hidden line on a POSIX terminal: echo and line editing off,
// the mode put back however the read ends, also by an interrupt.
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "os/files.hpp"
#include "os/surface/hidden_line.hpp"

namespace monitoring::os {
namespace {

// What the signal handler needs to give the terminal back during a hidden
// read. Written only before the handlers are installed.
int gTerminalFd = -1;
termios gSavedMode{};

extern "C" void restoreTerminalAndExit(int) {
  // Only async-signal-safe calls: the user's terminal must not stay without echo.
  ::tcsetattr(gTerminalFd, TCSANOW, &gSavedMode);
  ::_exit(2);
}

// While alive, an interrupt or termination restores the saved mode and ends
// the process with status 2; the previous handlers come back afterwards.
class SignalWatch {
 public:
  SignalWatch(int fd, const termios& saved) {
    gTerminalFd = fd;
    gSavedMode = saved;
    struct sigaction action {};
    action.sa_handler = restoreTerminalAndExit;
    sigemptyset(&action.sa_mask);
    sigaddset(&action.sa_mask, SIGINT);
    sigaddset(&action.sa_mask, SIGTERM);
    ::sigaction(SIGINT, &action, &previousInt_);
    ::sigaction(SIGTERM, &action, &previousTerm_);
  }
  ~SignalWatch() {
    ::sigaction(SIGINT, &previousInt_, nullptr);
    ::sigaction(SIGTERM, &previousTerm_, nullptr);
  }
  SignalWatch(const SignalWatch&) = delete;
  SignalWatch& operator=(const SignalWatch&) = delete;

 private:
  struct sigaction previousInt_ {};
  struct sigaction previousTerm_ {};
};

// Puts the saved terminal mode back when the read ends, however it ends.
class ModeRestore {
 public:
  ModeRestore(int fd, const termios& saved) : fd_(fd), saved_(saved) {}
  ~ModeRestore() { ::tcsetattr(fd_, TCSANOW, &saved_); }
  ModeRestore(const ModeRestore&) = delete;
  ModeRestore& operator=(const ModeRestore&) = delete;

 private:
  int fd_;
  termios saved_;
};

void dropLastCharacter(std::string& line) {
  // Remove continuation bytes, then the lead byte, so a multi-byte character
  // goes as a whole.
  while (!line.empty() && (static_cast<unsigned char>(line.back()) & 0xC0) == 0x80) line.pop_back();
  if (!line.empty()) line.pop_back();
}

// EOF at the start of the line is an error of its own (EIO with no text).
Outcome<std::string> readHiddenLine(int fd) {
  std::string line;
  while (true) {
    char c = 0;
    const ssize_t n = ::read(fd, &c, 1);
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(errno);
    }
    if (n == 0) {
      if (line.empty()) return std::unexpected(0);
      return line;
    }
    if (c == '\n' || c == '\r') return line;
    if (c == '\b' || c == 0x7f) {
      dropLastCharacter(line);
      continue;
    }
    line.push_back(c);
  }
}

}  // namespace

Outcome<std::string> ReadHiddenLine(int fd) {
  termios saved{};
  if (::tcgetattr(fd, &saved) != 0) return std::unexpected(errno);
  // The watch is armed before echo goes off and disarmed after it is back.
  SignalWatch watch(fd, saved);
  termios hidden = saved;
  hidden.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON);
  hidden.c_lflag |= ISIG;
  hidden.c_cc[VMIN] = 1;
  hidden.c_cc[VTIME] = 0;
  ModeRestore restore(fd, saved);
  if (::tcsetattr(fd, TCSANOW, &hidden) != 0) return std::unexpected(errno);
  return readHiddenLine(fd);
}

}  // namespace monitoring::os
