#pragma once
// Reading a password on a terminal: the hidden reader a program hands to its
// terminal UI (NewUI) when it asks for passwords. This plugin asks none.

#include <string>

#include "base/error.hpp"

namespace monitoring::sdk::terminal {

// Reads one line from a terminal with echo and line editing off; SIGINT or
// SIGTERM during the read restore the terminal and end the process with status 2.
Result<std::string> readPassword(int fd);

}  // namespace monitoring::sdk::terminal
