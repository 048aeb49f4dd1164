/*
 * Asks Windows for the user's locale name, falling back to the system's, and returns it as UTF-8.
 */
#include <windows.h>

#include "os/locale.hpp"
#include "os/wide_text.hpp"

namespace monitoring::os {

std::string SystemLocaleName() {
  wchar_t name[LOCALE_NAME_MAX_LENGTH] = {};
  // The count includes the terminating null, so 1 means an empty name and the code falls through.
  if (GetUserDefaultLocaleName(name, LOCALE_NAME_MAX_LENGTH) > 1) return Narrow(name);
  if (GetSystemDefaultLocaleName(name, LOCALE_NAME_MAX_LENGTH) > 1) return Narrow(name);
  return "";
}

}  // namespace monitoring::os
