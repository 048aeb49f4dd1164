#include <windows.h>

#include <iomanip>
#include <locale>
#include <sstream>

#include "os/clock.hpp"

namespace monitoring::os {

bool LocalTime(std::time_t t, std::tm& local, long& offsetSeconds) {
  if (localtime_s(&local, &t) != 0) return false;
  // The local calendar time read as if it were UTC, less the time itself.
  std::tm copy = local;
  const std::time_t asUTC = _mkgmtime(&copy);
  if (asUTC == static_cast<std::time_t>(-1)) return false;
  offsetSeconds = static_cast<long>(asUTC - t);
  return true;
}

std::time_t FromUTC(std::tm& utc) { return _mkgmtime(&utc); }

// The C library has no strptime: the C++ time reader, in the classic
// locale (English names), reads the same layouts.
const char* ParseTime(const char* text, const char* layout, std::tm& tm) {
  std::istringstream in(text);
  in.imbue(std::locale::classic());
  in >> std::get_time(&tm, layout);
  if (in.fail()) return nullptr;
  const auto read = in.eof() ? std::char_traits<char>::length(text) : static_cast<std::size_t>(in.tellg());
  return text + read;
}

}  // namespace monitoring::os
