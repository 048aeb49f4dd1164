// Reading a hidden line on a Windows console: echo and line input off, the
// modes put back however the read ends, also by Ctrl-C.
#include <windows.h>
#include <io.h>

#include <string>

#include "os/console.hpp"
#include "os/console_windows.hpp"
#include "os/files.hpp"
#include "os/system_error_windows.hpp"
#include "os/wide_text.hpp"
#include "os/surface/hidden_line.hpp"

namespace monitoring::os {
namespace {

// The state the Ctrl handler needs to give the console back, written before the handler is
// registered.
HANDLE hiddenInput = INVALID_HANDLE_VALUE;
DWORD hiddenSavedMode = 0;

// Runs on any console event during the read: it restores the input mode and the console, then ends
// with status 2.
BOOL WINAPI restoreInputAndExit(DWORD) {
  SetConsoleMode(hiddenInput, hiddenSavedMode);
  RestoreConsole();
  ExitProcess(2);
  return TRUE;
}

}  // namespace

Outcome<std::string> ReadHiddenLine(int fd) {
  HANDLE h = ConsoleHandle(fd);
  DWORD saved = 0;
  if (!GetConsoleMode(h, &saved)) return std::unexpected(LastErrno());
  hiddenInput = h;
  hiddenSavedMode = saved;
  // Registered before echo goes off, so an interrupt cannot leave the console hidden.
  SetConsoleCtrlHandler(restoreInputAndExit, TRUE);
  // Processed input stays on, so Ctrl-C reaches the handler instead of arriving as a character.
  const DWORD hidden = (saved & ~static_cast<DWORD>(ENABLE_ECHO_INPUT | ENABLE_LINE_INPUT)) | ENABLE_PROCESSED_INPUT;
  if (!SetConsoleMode(h, hidden)) {
    const int error = LastErrno();
    SetConsoleCtrlHandler(restoreInputAndExit, FALSE);
    return std::unexpected(error);
  }
  std::wstring line;
  Outcome<std::string> result;
  for (;;) {
    wchar_t c = 0;
    DWORD n = 0;
    if (!ReadConsoleW(h, &c, 1, &n, nullptr)) {
      result = std::unexpected(LastErrno());
      break;
    }
    // A read of no characters counts as end of input, which is error 0 when nothing was typed.
    if (n == 0) {
      result = line.empty() ? Outcome<std::string>(std::unexpected(0)) : Outcome<std::string>(Narrow(line));
      break;
    }
    if (c == L'\r' || c == L'\n') {
      result = Narrow(line);
      break;
    }
    if (c == L'\b' || c == 0x7f) {
      // A trailing low surrogate goes first, so a character outside the BMP is removed as a whole
      // pair.
      if (!line.empty() && line.back() >= 0xDC00 && line.back() <= 0xDFFF) line.pop_back();
      if (!line.empty()) line.pop_back();
      continue;
    }
    line.push_back(c);
  }
  // Mode and handler are put back on every path out of the loop before the result is returned.
  SetConsoleMode(h, saved);
  SetConsoleCtrlHandler(restoreInputAndExit, FALSE);
  return result;
}

}  // namespace monitoring::os
