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

}  // namespace monitoring::os
