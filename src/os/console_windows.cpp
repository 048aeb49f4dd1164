#include <windows.h>
#include <fcntl.h>
#include <io.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "os/console.hpp"
#include "os/console_text.hpp"
#include "os/console_windows.hpp"
#include "os/system_error_windows.hpp"
#include "os/wide_text.hpp"

namespace monitoring::os {

void* ConsoleHandle(int fd) {
  switch (fd) {
    case kStandardInput:
      return GetStdHandle(STD_INPUT_HANDLE);
    case kStandardOutput:
      return GetStdHandle(STD_OUTPUT_HANDLE);
    case kStandardError:
      return GetStdHandle(STD_ERROR_HANDLE);
    default:
      return fd >= 0 ? reinterpret_cast<HANDLE>(_get_osfhandle(fd)) : INVALID_HANDLE_VALUE;
  }
}

namespace {

bool isConsole(HANDLE h) {
  DWORD mode = 0;
  return h != nullptr && h != INVALID_HANDLE_VALUE && GetConsoleMode(h, &mode) != 0;
}

// What the writes to one console stream need to know. A write may end in
// the middle of a UTF-8 character or of a colour sequence: the rest comes
// with the next write, so that part waits in `pending`.
struct ConsoleStream {
  bool prepared = false;
  bool console = false;
  bool virtualTerminal = false;  // the console interprets the sequences itself
  bool modeChanged = false;
  DWORD savedMode = 0;
  WORD defaultAttributes = FOREGROUND_RED | FOREGROUND_GREEN | FOREGROUND_BLUE;
  WORD attributes = defaultAttributes;
  std::string pending;
};

std::mutex streamsMutex;
ConsoleStream streams[3];

ConsoleStream& streamFor(int fd) {
  ConsoleStream& s = streams[fd == kStandardError ? 2 : 1];
  if (s.prepared) return s;
  s.prepared = true;
  HANDLE h = ConsoleHandle(fd);
  DWORD mode = 0;
  s.console = h != INVALID_HANDLE_VALUE && GetConsoleMode(h, &mode) != 0;
  if (!s.console) return s;
  s.savedMode = mode;
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (GetConsoleScreenBufferInfo(h, &info)) s.defaultAttributes = s.attributes = info.wAttributes;
  s.virtualTerminal = (mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0;
  return s;
}

void writeWide(HANDLE h, std::string_view utf8) {
  if (utf8.empty()) return;
  const std::wstring wide = Widen(utf8);
  const wchar_t* data = wide.data();
  std::size_t left = wide.size();
  while (left > 0) {
    DWORD written = 0;
    const DWORD piece = left > 8192 ? 8192 : static_cast<DWORD>(left);
    if (!WriteConsoleW(h, data, piece, &written, nullptr) || written == 0) return;
    data += written;
    left -= written;
  }
}

// "\x1b[K": blanks from the cursor to the end of its line, the cursor stays.
void eraseToLineEnd(HANDLE h) {
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (!GetConsoleScreenBufferInfo(h, &info)) return;
  const DWORD count = static_cast<DWORD>(info.dwSize.X - info.dwCursorPosition.X);
  DWORD done = 0;
  FillConsoleOutputCharacterW(h, L' ', count, info.dwCursorPosition, &done);
  FillConsoleOutputAttribute(h, info.wAttributes, count, info.dwCursorPosition, &done);
}

// Text with colour sequences, on a console that does not interpret them.
void writeTranslated(HANDLE h, ConsoleStream& s, std::string_view text) {
  while (!text.empty()) {
    const std::size_t escape = text.find('\x1b');
    writeWide(h, text.substr(0, escape));
    if (escape == std::string_view::npos) return;
    text.remove_prefix(escape + 1);
    if (text.empty() || text.front() != '[') continue;  // a lone escape is dropped
    std::size_t end = 1;
    while (end < text.size() && !(text[end] >= 0x40 && text[end] <= 0x7E)) ++end;
    if (end == text.size()) return;
    const char final = text[end];
    if (final == 'm') {
      s.attributes = AttributesAfter(s.attributes, s.defaultAttributes, text.substr(1, end - 1));
      SetConsoleTextAttribute(h, s.attributes);
    } else if (final == 'K') {
      eraseToLineEnd(h);
    }
    text.remove_prefix(end + 1);
  }
}

void writeConsole(HANDLE h, ConsoleStream& s, std::string_view bytes) {
  std::string text = std::move(s.pending);
  s.pending.clear();
  text.append(bytes);
  const std::size_t tail = IncompleteTail(text);
  s.pending.assign(text, text.size() - tail, tail);
  text.resize(text.size() - tail);
  if (s.virtualTerminal) {
    writeWide(h, text);
  } else {
    writeTranslated(h, s, text);
  }
}

}  // namespace

bool IsTerminal(int fd) { return isConsole(ConsoleHandle(fd)); }

std::size_t TerminalColumns(int fd) {
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (GetConsoleScreenBufferInfo(ConsoleHandle(fd), &info)) {
    const int columns = info.srWindow.Right - info.srWindow.Left + 1;
    if (columns > 0) return static_cast<std::size_t>(columns);
  }
  return 80;
}

void PrepareConsoleOutput() {
  // The C library's streams would write "\r\n" for every "\n": the bytes
  // go out as the program made them, as on every other system.
  for (FILE* stream : {stdin, stdout, stderr}) _setmode(_fileno(stream), _O_BINARY);
  std::lock_guard lock(streamsMutex);
  bool changed = false;
  for (int fd : {kStandardOutput, kStandardError}) {
    ConsoleStream& s = streamFor(fd);
    if (!s.console || s.virtualTerminal) continue;
    HANDLE h = ConsoleHandle(fd);
    if (SetConsoleMode(h, s.savedMode | ENABLE_PROCESSED_OUTPUT | ENABLE_VIRTUAL_TERMINAL_PROCESSING)) {
      s.virtualTerminal = true;
      s.modeChanged = true;
      changed = true;
    }
  }
  if (changed) std::atexit(RestoreConsole);
}

void RestoreConsole() {
  for (int fd : {kStandardOutput, kStandardError}) {
    ConsoleStream& s = streams[fd];
    if (!s.prepared || !s.console) continue;
    HANDLE h = ConsoleHandle(fd);
    if (s.modeChanged) SetConsoleMode(h, s.savedMode);
    if (!s.virtualTerminal && s.attributes != s.defaultAttributes) SetConsoleTextAttribute(h, s.defaultAttributes);
  }
}

Done WriteAll(int fd, std::string_view bytes) {
  HANDLE h = ConsoleHandle(fd);
  if (h == INVALID_HANDLE_VALUE || h == nullptr) return std::unexpected(EBADF);
  if (fd == kStandardOutput || fd == kStandardError) {
    std::lock_guard lock(streamsMutex);
    ConsoleStream& s = streamFor(fd);
    if (s.console) {
      writeConsole(h, s, bytes);
      return {};
    }
  }
  while (!bytes.empty()) {
    DWORD n = 0;
    const DWORD want = bytes.size() > (1u << 30) ? (1u << 30) : static_cast<DWORD>(bytes.size());
    // ERROR_NO_DATA (the pipe is being closed) and ERROR_BROKEN_PIPE both
    // become EPIPE: the reader went away.
    if (!WriteFile(h, bytes.data(), want, &n, nullptr)) return std::unexpected(LastErrno());
    if (n == 0) return std::unexpected(EIO);
    bytes.remove_prefix(n);
  }
  return {};
}

// A closed pipe is told by the next write (ERROR_NO_DATA), not before.
bool PipeReaderGone(int) { return false; }

void RaiseBrokenPipe() {}

void WriteQuietly(int fd, std::string_view bytes) {
  HANDLE h = ConsoleHandle(fd);
  ConsoleStream& s = streams[fd == kStandardError ? 2 : 1];
  if (s.prepared && s.console) {
    // The control handler's thread: no lock (the main thread may hold it),
    // and nothing kept for later.
    if (s.virtualTerminal) {
      writeWide(h, bytes);
    } else {
      ConsoleStream scratch = s;
      scratch.pending.clear();
      writeTranslated(h, scratch, bytes);
    }
    return;
  }
  DWORD n = 0;
  WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &n, nullptr);
}

unsigned ConsoleOutputCodePage() { return GetConsoleOutputCP(); }

bool ReadsConsoleLines() { return true; }

Outcome<std::string> ReadConsoleLine(int fd) {
  HANDLE h = ConsoleHandle(fd);
  std::wstring line;
  for (;;) {
    wchar_t buffer[256];
    DWORD n = 0;
    if (!ReadConsoleW(h, buffer, 256, &n, nullptr)) return std::unexpected(LastErrno());
    if (n == 0) {
      if (line.empty()) return std::unexpected(EIO);
      break;
    }
    line.append(buffer, n);
    if (line.back() == L'\n') break;
    // Ctrl-Z at the start of a line is the console's end of input.
    if (line == L"\x1a") return std::unexpected(EIO);
  }
  while (!line.empty() && (line.back() == L'\n' || line.back() == L'\r')) line.pop_back();
  return Narrow(line);
}

bool ReadWouldNotWait(int fd) {
  HANDLE h = ConsoleHandle(fd);
  DWORD events = 0;
  if (isConsole(h)) return GetNumberOfConsoleInputEvents(h, &events) && events > 0;
  DWORD available = 0;
  if (GetFileType(h) == FILE_TYPE_PIPE) {
    // A pipe whose writer went away reads its end at once.
    return !PeekNamedPipe(h, nullptr, 0, nullptr, &available, nullptr) || available > 0;
  }
  return true;  // a file or device reads at once
}

// A console write is taken at once; a progress line needs nothing more.
int OpenUpdateWriter(int fd) { return fd; }
void CloseUpdateWriter(int, int) {}
bool WriteWithoutWaiting(int fd, std::string_view bytes) { return WriteAll(fd, bytes).has_value(); }
bool TakesOutputNow(int) { return true; }
bool InForeground(int) { return true; }

void DiscardTypedAhead(int fd) {
  HANDLE h = ConsoleHandle(fd);
  if (isConsole(h)) FlushConsoleInputBuffer(h);
}

}  // namespace monitoring::os
