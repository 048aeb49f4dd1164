#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "os/console.hpp"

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

// A descriptor another program left non-blocking (a parent that shares the
// pipe, such as node or asyncio) refuses a write while the reader lags
// behind: that is no failure, the rest goes out once there is room.
bool waitUntilWritable(int fd) {
  pollfd p{fd, POLLOUT, 0};
  while (::poll(&p, 1, -1) < 0) {
    if (errno != EINTR) return false;
  }
  return true;
}

}  // namespace

bool IsTerminal(int fd) { return fd >= 0 && ::isatty(fd) == 1; }

std::size_t TerminalColumns(int fd) {
  winsize size{};
  if (::ioctl(fd, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
  return 80;
}

void PrepareConsoleOutput() {}
void RestoreConsole() {}

Done WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && waitUntilWritable(fd)) continue;
    if (n < 0) return std::unexpected(errno);
    if (n == 0) return std::unexpected(EIO);
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return {};
}

bool PipeReaderGone(int fd) {
  // No event asked for: poll still marks a pipe without reader with POLLERR.
  pollfd watched{.fd = fd, .events = 0, .revents = 0};
  return ::poll(&watched, 1, 0) == 1 && (watched.revents & POLLERR) != 0;
}

void RaiseBrokenPipe() { (void)::raise(SIGPIPE); }

void WriteQuietly(int fd, std::string_view bytes) {
  const ssize_t ignored = ::write(fd, bytes.data(), bytes.size());
  (void)ignored;
}

int OpenUpdateWriter(int fd) {
  const std::string self = "/proc/self/fd/" + std::to_string(fd);
  return ::open(self.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
}

void CloseUpdateWriter(int writer, int fd) {
  if (writer >= 0 && writer != fd) ::close(writer);
}

bool WriteWithoutWaiting(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

bool TakesOutputNow(int fd) {
  pollfd p{fd, POLLOUT, 0};
  return ::poll(&p, 1, 0) == 1 && (p.revents & POLLOUT) != 0;
}

bool InForeground(int fd) {
  const pid_t foreground = ::tcgetpgrp(fd);
  return foreground < 0 || foreground == ::getpgrp();
}

unsigned ConsoleOutputCodePage() { return 0; }

bool ReadsConsoleLines() { return false; }

Outcome<std::string> ReadConsoleLine(int) { return std::unexpected(ENOSYS); }

bool ReadWouldNotWait(int fd) {
  pollfd p{fd, POLLIN, 0};
  return ::poll(&p, 1, 0) == 1 && p.revents != 0;
}

void DiscardTypedAhead(int fd) { (void)::tcflush(fd, TCIFLUSH); }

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
