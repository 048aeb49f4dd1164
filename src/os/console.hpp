#pragma once
// The standard streams and the console behind them. Descriptors are the
// C numbers (0 standard input, 1 standard output, 2 standard error).

#include <cstddef>
#include <string>
#include <string_view>

#include "os/files.hpp"

namespace monitoring::os {

inline constexpr int kStandardInput = 0;
inline constexpr int kStandardOutput = 1;
inline constexpr int kStandardError = 2;

// Whether fd is a terminal (on Windows: a console whose mode can be read).
bool IsTerminal(int fd);

// The terminal's width in columns, 80 when it cannot be told.
std::size_t TerminalColumns(int fd);

// Prepares the standard streams and the console, first thing at start-up:
// on Windows the C library's streams stop turning "\n" into "\r\n", and
// the console is made to show colour sequences: it
// switches on virtual-terminal processing where the console allows it, and
// otherwise the writes to the console turn the colour sequences into the
// console's own attributes (put back when the process exits). Nothing to do
// on a POSIX terminal.
void PrepareConsoleOutput();

// Writes all of bytes to fd. On a Windows console the UTF-8 text is written
// as UTF-16, so it shows whatever the console's code page; elsewhere the
// bytes go as they are. A reader that went away fails with EPIPE (on POSIX
// where SIGPIPE is ignored; on Windows for a closed pipe). A descriptor left
// non-blocking is waited for until it takes the rest.
Done WriteAll(int fd, std::string_view bytes);

// Whether fd is a pipe whose reader went away, asked without writing (a
// write of nothing tells nothing); false where that cannot be asked.
bool PipeReaderGone(int fd);
// What a write into such a pipe brings where SIGPIPE is at its default: the
// process ends by that signal. Nothing where it is ignored, or on Windows.
void RaiseBrokenPipe();

// One write of the bytes, nothing reported: safe in a signal handler (POSIX)
// or the console's control handler (Windows).
void WriteQuietly(int fd, std::string_view bytes);

// A descriptor of its own on the terminal fd whose writes never wait (a
// terminal that stops taking output, Ctrl-S, must not hold up a progress
// line): on POSIX the terminal opened once more, non-blocking, so that the
// descriptor the shell shares keeps its mode; -1 when that cannot be done.
// On Windows fd itself. Closed with CloseUpdateWriter.
int OpenUpdateWriter(int fd);
void CloseUpdateWriter(int writer, int fd);
// Writes as much of bytes as the descriptor takes at once, never waiting;
// answers whether all of it went out.
bool WriteWithoutWaiting(int fd, std::string_view bytes);
// Whether a write to fd would be taken at once.
bool TakesOutputNow(int fd);
// Whether this process is the foreground job of the terminal fd (true when
// fd is no terminal with jobs): a job in the background must not draw over
// the shell's prompt.
bool InForeground(int fd);

// The console's output code page (932, 65001...), or 0 where there is no
// console or no such thing (POSIX terminals follow the locale).
unsigned ConsoleOutputCodePage();

// Whether a line typed on a console is read through ReadConsoleLine (the
// console gives UTF-16 there); false where the standard input stream reads
// the terminal's bytes itself.
bool ReadsConsoleLines();
// Reads one line typed on the console fd, as UTF-8 with its line break
// dropped; EIO when the console gives nothing more.
Outcome<std::string> ReadConsoleLine(int fd);

// Whether a read of fd would return at once (something typed, or its end).
bool ReadWouldNotWait(int fd);

// Throws away what was typed on the terminal fd and not read yet (before a
// question, so that keys pressed earlier do not answer it).
void DiscardTypedAhead(int fd);

}  // namespace monitoring::os
