/*
 * The Windows form of StrtodC: _strtod_l under a "C" locale made on the first call.
 */
#include <locale.h>
#include <stdlib.h>

#include "os/c_number.hpp"

namespace monitoring::os {

std::optional<double> StrtodC(const std::string& text) {
  static const _locale_t c = _create_locale(LC_ALL, "C");
  if (c == nullptr) return std::nullopt;
  return _strtod_l(text.c_str(), nullptr, c);
}

}  // namespace monitoring::os
