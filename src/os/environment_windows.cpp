#include <windows.h>
#include <shellapi.h>

#include <map>
#include <mutex>

#include "os/environment.hpp"
#include "os/system_error_windows.hpp"
#include "os/wide_text.hpp"

namespace monitoring::os {

const char* Getenv(const char* name) {
  // The CRT's narrow environment is in the ANSI code page: read the wide one.
  const std::wstring wide = Widen(name);
  std::wstring value(64, L'\0');
  for (;;) {
    SetLastError(ERROR_SUCCESS);
    const DWORD n = GetEnvironmentVariableW(wide.c_str(), value.data(), static_cast<DWORD>(value.size()));
    if (n == 0) {
      if (GetLastError() == ERROR_ENVVAR_NOT_FOUND) return nullptr;
      value.clear();
      break;
    }
    if (n < value.size()) {
      value.resize(n);
      break;
    }
    value.resize(n);
  }
  static std::mutex mutex;
  static std::map<std::string, std::string, std::less<>> values;
  std::lock_guard lock(mutex);
  std::string& slot = values[name];
  slot = Narrow(value);
  return slot.c_str();
}

int Setenv(const char* name, const char* value) {
  return SetEnvironmentVariableW(Widen(name).c_str(), Widen(value).c_str()) ? 0 : LastErrno();
}

int Unsetenv(const char* name) { return SetEnvironmentVariableW(Widen(name).c_str(), nullptr) ? 0 : LastErrno(); }

std::vector<std::string> EnvironmentEntries() {
  std::vector<std::string> entries;
  wchar_t* block = GetEnvironmentStringsW();
  if (block == nullptr) return entries;
  for (const wchar_t* entry = block; *entry != L'\0';) {
    const std::wstring_view text(entry);
    // Entries such as "=C:=C:\\" hold the drives' current folders, not variables.
    if (!text.starts_with(L'=')) entries.push_back(Narrow(text));
    entry += text.size() + 1;
  }
  FreeEnvironmentStringsW(block);
  return entries;
}

std::vector<std::string> Arguments(int, char**) {
  std::vector<std::string> args;
  int count = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
  if (wide == nullptr) return args;
  for (int i = 1; i < count; ++i) args.push_back(Narrow(wide[i]));
  LocalFree(wide);
  return args;
}

}  // namespace monitoring::os
