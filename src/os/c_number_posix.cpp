/*
 * Reads a double with strtod_l under a "C" locale, whatever locale the process has set.
 */
#include <locale.h>
#include <stdlib.h>

#include "os/c_number.hpp"

namespace monitoring::os {

std::optional<double> StrtodC(const std::string& text) {
  // Created on the first call and kept for the process.
  static const locale_t c = ::newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  if (c == static_cast<locale_t>(nullptr)) return std::nullopt;
  return ::strtod_l(text.c_str(), nullptr, c);
}

}  // namespace monitoring::os
