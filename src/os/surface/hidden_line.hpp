#pragma once
// What the SDK surface alone asks of the operating system: reading a
// password on a terminal. One POSIX and one Windows file, as in src/os/.

#include <expected>
#include <string>

namespace monitoring::os {

// Reads one line from the terminal fd with echo and line editing off
// (backspace removes a character, Enter ends the line), the terminal's mode
// restored afterwards. An interrupt while it reads restores the mode and
// ends the process with status 2. Fails with the system's error, or with 0
// when the input ended before anything was typed.
std::expected<std::string, int> ReadHiddenLine(int fd);

}  // namespace monitoring::os
