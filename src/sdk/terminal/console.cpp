#include "sdk/terminal/console.hpp"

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

}  // namespace monitoring::sdk::terminal
