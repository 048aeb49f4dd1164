#include "sdk/terminal/live_line.hpp"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <iterator>

#include "base/held_secrets.hpp"
#include "os/console.hpp"
#include "sdk/terminal/colors.hpp"
#include "sdk/terminal/console.hpp"
#include "sdk/terminal/display_width.hpp"

namespace monitoring::sdk::terminal {
namespace {

constexpr std::string_view kErase = "\r\x1b[K";

// Taken at load time, before main: the nearest this process has to the
// moment the user pressed return.
const LiveClock::time_point processStart = LiveClock::now();

// What is on the terminal. The mutex orders the ticker's draws against the
// writes of both standard streams; `visible` and `fd` are also read by the
// signal handler, which takes no lock.
std::mutex& screenMutex() {
  static std::mutex m;
  return m;
}
bool atLineStart = true;  // under screenMutex
std::atomic<bool> visible{false};
std::atomic<int> visibleFd{os::kStandardError};
static_assert(std::atomic<bool>::is_always_lock_free && std::atomic<int>::is_always_lock_free,
              "the signal handler reads these without a lock");

// Under screenMutex. The line's descriptor never waits: a terminal that
// takes nothing now keeps the line (only the progress is lost).
void eraseLocked() {
  if (!visible.load()) return;
  (void)os::WriteWithoutWaiting(visibleFd.load(), kErase);
  visible = false;
}

// Runs in the signal handler (POSIX) or the console's control handler
// (Windows): one write that cannot wait, nothing else.
void eraseOnInterrupt() {
  if (visible.load()) os::WriteQuietly(visibleFd.load(), kErase);
}

// One code point from UTF-8 at `i` (advancing it); U+FFFD for a broken one.
char32_t nextCodePoint(std::string_view text, std::size_t& i) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char lead = byte(i);
  int length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 0;
  if (length == 0 || i + length > text.size()) {
    ++i;
    return U'\uFFFD';
  }
  char32_t cp = length == 1 ? lead : lead & (0x7F >> length);
  for (int k = 1; k < length; ++k) {
    if ((byte(i + k) & 0xC0) != 0x80) {
      ++i;
      return U'\uFFFD';
    }
    cp = (cp << 6) | (byte(i + k) & 0x3F);
  }
  i += length;
  return cp;
}

constexpr std::string_view kFrames[] = {"⠋", "⠙", "⠹", "⠸", "⠼", "⠴", "⠦", "⠧", "⠇", "⠏"};

}  // namespace

bool LiveLineWantedFor(bool errIsTerminal, const char* term) {
  return errIsTerminal && term != nullptr && *term != '\0' && std::string_view(term) != "dumb";
}

// Set once, before a command runs; read by the command's thread only.
std::string& terminalType() {
  static std::string term;
  return term;
}

void UseTerminalType(std::string term) { terminalType() = std::move(term); }

bool LiveLineWanted() {
  return LiveLineWantedFor(isTerminalFd(os::kStandardError), terminalType().c_str());
}

bool PlainLineWanted() { return isTerminalFd(os::kStandardError); }

LiveClock::time_point ProcessStart() { return processStart; }

std::string FitToColumns(std::string_view text, std::size_t columns) {
  const bool eastAsian = EastAsianRuleInUse();
  std::string out;
  out.reserve(text.size());
  std::size_t width = 0;
  bool coloured = false;
  std::size_t i = 0;
  while (i < text.size()) {
    if (text[i] == '\x1b' && i + 1 < text.size() && text[i + 1] == '[') {
      // A control sequence: parameters, then one final byte; no width.
      std::size_t end = i + 2;
      while (end < text.size() && !(text[end] >= 0x40 && text[end] <= 0x7E)) ++end;
      end = std::min(end + 1, text.size());
      out.append(text.substr(i, end - i));
      coloured = true;
      i = end;
      continue;
    }
    const std::size_t start = i;
    const char32_t cp = nextCodePoint(text, i);
    const int w = CodePointWidth(cp, eastAsian);
    if (width + static_cast<std::size_t>(w) > columns) {
      if (coloured) out.append("\x1b[0m");
      return out;
    }
    width += static_cast<std::size_t>(w);
    out.append(text.substr(start, i - start));
  }
  return out;
}

// The line is a text shown like every other: it passes the same filter.
LiveLine::LiveLine(std::string text, Options options)
    : options_(options),
      text_(MaskSecrets(text)),
      lineFd_(os::OpenUpdateWriter(options.fd)),
      interrupts_((visibleFd = lineFd_, eraseOnInterrupt)) {
  // Without a descriptor that cannot wait, the line never shows.
  if (lineFd_ < 0) return;
  // The ticker never takes the signals: the thread that runs the command
  // does, so the handler runs where a draw cannot be half done.
  os::InterruptsBlocked blocked;
  ticker_ = std::thread([this] { run(); });
}

LiveLine::~LiveLine() {
  if (lineFd_ < 0) return;
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  wake_.notify_all();
  ticker_.join();
  {
    std::lock_guard screen(screenMutex());
    eraseLocked();
  }
  os::CloseUpdateWriter(lineFd_, options_.fd);
}

void LiveLine::SetText(std::string text) {
  std::string shown = MaskSecrets(text);
  std::lock_guard lock(mutex_);
  text_ = std::move(shown);
}

void LiveLine::run() {
  std::unique_lock lock(mutex_);
  if (wake_.wait_until(lock, options_.showFrom, [this] { return stop_; })) return;
  while (!stop_) {
    lock.unlock();
    draw();
    lock.lock();
    wake_.wait_for(lock, options_.interval, [this] { return stop_; });
  }
}

void LiveLine::draw() {
  if (options_.plain) {
    drawPlain();
    return;
  }
  std::string line;
  if (options_.spinner) {
    line = ColorizeWhen(ErrColorSwitch(), kFrames[frame_++ % std::size(kFrames)], kCyanBold);
    line += ' ';
  }
  {
    std::lock_guard lock(mutex_);
    line += text_;
  }
  std::lock_guard screen(screenMutex());
  // Something left the cursor inside a line (a prompt): drawing would
  // overwrite it.
  if (!atLineStart) return;
  if (visible.load() && line == shown_) return;
  // Drawn only when the terminal takes it at once, and only for the
  // terminal's foreground job; the next tick tries again.
  if (!os::InForeground(options_.fd) || !os::TakesOutputNow(lineFd_)) return;
  // One column short of the width: a line that fills the last column leaves
  // some terminals' cursor on the next line.
  const std::size_t columns = os::TerminalColumns(options_.fd);
  std::string out;
  out.reserve(line.size() + 8);
  out.append("\r").append(FitToColumns(line, columns > 1 ? columns - 1 : 1)).append("\x1b[K");
  // Marked before it is written: a signal that comes while the line goes
  // out must still erase it.
  visible = true;
  // Cut short, the line shown is not known: drawn again at the next tick.
  if (os::WriteWithoutWaiting(lineFd_, out)) shown_ = std::move(line);
  else shown_.clear();
}

void LiveLine::drawPlain() {
  std::string line;
  {
    std::lock_guard lock(mutex_);
    line = Decolorize(text_);
  }
  std::lock_guard screen(screenMutex());
  if (!atLineStart || line == shown_) return;
  // As the live line: only when the terminal takes it at once, and only
  // for the foreground job.
  if (!os::InForeground(options_.fd) || !os::TakesOutputNow(lineFd_)) return;
  // A line of its own, which nothing erases: the cursor stays at the start
  // of a line, and nothing marks it visible.
  if (os::WriteWithoutWaiting(lineFd_, line + '\n')) shown_ = std::move(line);
}

StandardWrite::StandardWrite(bool terminal) : terminal_(terminal) {
  screenMutex().lock();
  eraseLocked();
}

StandardWrite::~StandardWrite() { screenMutex().unlock(); }

void StandardWrite::Wrote(std::string_view data) {
  if (terminal_ && !data.empty()) atLineStart = data.back() == '\n';
}

}  // namespace monitoring::sdk::terminal
