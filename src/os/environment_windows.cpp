/*
 * Reads environment variables and the command line through the wide Windows calls and turns them
 * into UTF-8 with Narrow. Getenv keeps each result in a static map keyed by name and guarded by a
 * mutex, so the pointer it returns outlives the call.
 */
#include <windows.h>
#include <shellapi.h>

#include <map>
#include <mutex>

#include "os/environment.hpp"
#include "os/wide_text.hpp"

namespace monitoring::os {

const char* Getenv(const char* name) {
  // The CRT's narrow environment is in the ANSI code page: read the wide one.
  const std::wstring wide = Widen(name);
  std::wstring value(64, L'\0');
  for (;;) {
    // Cleared first because an empty variable also returns 0; ERROR_SUCCESS then tells it apart
    // from a missing one, without a stale error deciding.
    SetLastError(ERROR_SUCCESS);
    const DWORD n = GetEnvironmentVariableW(wide.c_str(), value.data(), static_cast<DWORD>(value.size()));
    if (n == 0) {
      if (GetLastError() == ERROR_ENVVAR_NOT_FOUND) return nullptr;
      value.clear();
      break;
    }
    // A value that fits returns its length without the terminator, and a short buffer returns the
    // size needed with it. A 100-character value gives 101 from the 64-slot buffer, then 100 after
    // the resize, which ends the loop.
    if (n < value.size()) {
      value.resize(n);
      break;
    }
    value.resize(n);
  }
  static std::mutex mutex;
  static std::map<std::string, std::string, std::less<>> values;
  std::lock_guard lock(mutex);
  // Map nodes never move, so pointers for other names stay valid; only this name's text is
  // replaced.
  std::string& slot = values[name];
  slot = Narrow(value);
  return slot.c_str();
}

std::vector<std::string> Arguments(int, char**) {
  std::vector<std::string> args;
  int count = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
  // If the command line cannot be split, no arguments come back; index 0 is the program name and
  // is skipped.
  if (wide == nullptr) return args;
  for (int i = 1; i < count; ++i) args.push_back(Narrow(wide[i]));
  LocalFree(wide);
  return args;
}

}  // namespace monitoring::os
