#include "sdk/terminal/console.hpp"

#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <iostream>

namespace monitoring::sdk::terminal {
namespace {

struct Streams {
  std::ostream* out = &std::cout;
  std::ostream* err = &std::cerr;
};

Streams& streams() {
  static Streams s;
  return s;
}

}  // namespace

std::ostream& Output() { return *streams().out; }
std::ostream& ErrOutput() { return *streams().err; }

void SetOutputs(std::ostream& out, std::ostream& err) {
  streams().out = &out;
  streams().err = &err;
}

bool isTerminalFd(int fd) { return fd >= 0 && ::isatty(fd) == 1; }
bool isTerminal() { return isTerminalFd(STDOUT_FILENO); }

bool ReadWouldNotWait(int fd) {
  pollfd p{fd, POLLIN, 0};
  return ::poll(&p, 1, 0) == 1 && p.revents != 0;
}

void DiscardTypedAhead(int fd) {
  // Best effort: a terminal that refuses only keeps what was typed.
  if (isTerminalFd(fd)) (void)::tcflush(fd, TCIFLUSH);
}

}  // namespace monitoring::sdk::terminal
