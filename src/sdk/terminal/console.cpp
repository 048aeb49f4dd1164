#include "sdk/terminal/console.hpp"

#include <iostream>

#include "os/console.hpp"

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

bool isTerminalFd(int fd) { return os::IsTerminal(fd); }
bool isTerminal() { return isTerminalFd(os::kStandardOutput); }

bool ReadWouldNotWait(int fd) { return os::ReadWouldNotWait(fd); }

void DiscardTypedAhead(int fd) {
  // Best effort: a terminal that refuses only keeps what was typed.
  if (isTerminalFd(fd)) os::DiscardTypedAhead(fd);
}

}  // namespace monitoring::sdk::terminal
