#pragma once
// Reading a password on a terminal: the hidden reader a program hands to its
// terminal UI (NewUI) when it asks for passwords. This plugin asks none.

#include <string>

#include "base/error.hpp"

namespace monitoring::sdk::terminal {

// Reads one line from a terminal with echo and line editing off; an
// interrupt during the read (SIGINT or SIGTERM; Ctrl-C on a Windows console)
// restores the terminal and ends the process with status 2.
Result<std::string> readPassword(int fd);

}  // namespace monitoring::sdk::terminal
