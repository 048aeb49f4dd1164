#pragma once
// The two process-wide output streams and the console test.
//
// Terminals on Linux interpret ANSI sequences themselves, so Output and
// ErrOutput are plain standard output and standard error.

#include <ostream>

namespace monitoring::sdk::terminal {

std::ostream& Output();
std::ostream& ErrOutput();

// True when standard output is a terminal.
bool isTerminal();
// True when the file descriptor is open and refers to a terminal.
bool isTerminalFd(int fd);
// Drops what was typed on the terminal at fd and not read yet; nothing when
// fd is not a terminal (piped answers are meant to be read).
void DiscardTypedAhead(int fd);
// True when reading fd would not wait: something to read, its end, or a
// descriptor that is not open.
bool ReadWouldNotWait(int fd);

}  // namespace monitoring::sdk::terminal
