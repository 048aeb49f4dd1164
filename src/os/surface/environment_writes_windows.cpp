#include <windows.h>

#include "os/system_error_windows.hpp"
#include "os/wide_text.hpp"
#include "os/surface/environment_writes.hpp"

namespace monitoring::os {

// The wide environment, the one os::Getenv reads (the CRT's narrow copy is
// in the ANSI code page).
int Setenv(const char* name, const char* value) {
  return SetEnvironmentVariableW(Widen(name).c_str(), Widen(value).c_str()) ? 0 : LastErrno();
}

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

}  // namespace monitoring::os
