#pragma once
// One live line of progress on standard error, for the person at the
// terminal while a command waits: "Listing service instances… 3,000 found",
// or a spinner with what it waits for.
//
// The line only ever lives at the bottom of the screen and never mixes with
// what the command prints:
// - it is drawn by a ticker thread, first once `showFrom` has passed (a
//   quick command shows nothing), then at most once per `interval`, and only
//   when what it shows changed (a spinner changes every tick);
// - every write to standard output or standard error erases it first ("\r"
//   and erase-line) and keeps it off the screen while the write runs
//   (StandardWrite, used by the checked stream buffers of both streams); it
//   comes back at the next tick only when the cursor is at the start of a
//   line again, so a prompt waiting on its line is never overwritten;
// - an interrupt (SIGINT and SIGTERM; Ctrl-C, Ctrl-Break and closing a
//   Windows console) erases it (one write) before the action that was there
//   before takes place;
// - it never waits for the terminal: it is written through a descriptor of
//   its own that does not block, drawn only when the terminal takes output
//   at once and only while the process is the terminal's foreground job, so
//   a terminal that stops taking output (Ctrl-S) holds up neither the
//   command nor an interrupt's erase;
// - ending the LiveLine erases it.
// A plain line (Options::plain) is printed, never erased, and so stays
// readable for a screen reader.
// It never goes anywhere but the terminal on standard error: callers create
// one only when LiveLineWanted() holds (plus their own conditions, such as
// --quiet or a machine output).

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include "os/signals.hpp"

namespace monitoring::sdk::terminal {

using LiveClock = std::chrono::steady_clock;

// Whether standard error is a terminal that can show a live line: it is a
// terminal, and the terminal type (TERM, as the run's settings hand it to
// UseTerminalType) is set and not "dumb".
bool LiveLineWanted();
void UseTerminalType(std::string term);
// Whether standard error can show plain lines (Options::plain): it is a
// terminal; TERM does not matter, as they need no cursor control.
bool PlainLineWanted();
// The rule itself (pure; for tests).
bool LiveLineWantedFor(bool errIsTerminal, const char* term);

// When the process started: a command still waiting 300 ms after that shows
// its live line.
LiveClock::time_point ProcessStart();
inline constexpr std::chrono::milliseconds kLiveLineDelay{300};
inline constexpr std::chrono::milliseconds kLiveLineInterval{100};
// How often a plain line may be printed at most.
inline constexpr std::chrono::seconds kPlainLineInterval{5};

// The text cut to at most `columns` display columns, colour sequences kept
// (and closed when a coloured part was cut): a line that wrapped could no
// longer be erased with one "\r".
std::string FitToColumns(std::string_view text, std::size_t columns);

class LiveLine {
 public:
  struct Options {
    int fd = 2;  // the terminal (standard error)
    bool spinner = false;
    LiveClock::time_point showFrom = ProcessStart() + kLiveLineDelay;
    LiveClock::duration interval = kLiveLineInterval;
    // For screen readers: instead of one line redrawn in place, a plain
    // line of its own (no colours, no spinner, nothing erased) whenever the
    // text changed, at most once per `interval`.
    bool plain = false;
  };

  // `text` may hold colour sequences (under standard error's colour switch).
  LiveLine(std::string text, Options options);
  // Stops the ticker and erases the line.
  ~LiveLine();
  LiveLine(const LiveLine&) = delete;
  LiveLine& operator=(const LiveLine&) = delete;

  // Replaces the text; the next tick shows it.
  void SetText(std::string text);

 private:
  void run();
  void draw();
  void drawPlain();

  Options options_;
  std::mutex mutex_;  // text_, stop_ and the ticker's wait
  std::condition_variable wake_;
  std::string text_;
  bool stop_ = false;
  unsigned frame_ = 0;
  std::string shown_;  // what the last draw wrote, to skip unchanged redraws
  int lineFd_;  // the terminal's descriptor that never waits (-1: no line)
  os::InterruptHook interrupts_;
  std::thread ticker_;
};

// Held around each write to a standard stream: the live line, if one shows,
// is erased before the write and not redrawn until the write is over.
class StandardWrite {
 public:
  // `terminal`: the stream written shows on the terminal, so where its text
  // ends decides whether the live line may come back.
  explicit StandardWrite(bool terminal);
  ~StandardWrite();
  StandardWrite(const StandardWrite&) = delete;
  StandardWrite& operator=(const StandardWrite&) = delete;

  // The bytes just written (only the last one counts).
  void Wrote(std::string_view data);

 private:
  bool terminal_;
};

}  // namespace monitoring::sdk::terminal
