/*
 * Lower-cases UTF-8 text one code point at a time with utf8proc.
 */
#include "sdk/configuration/fold_case.hpp"

#include <utf8proc.h>

namespace monitoring::sdk::configuration {

std::string ToLowerUnicode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  const auto* p = reinterpret_cast<const utf8proc_uint8_t*>(text.data());
  auto left = static_cast<utf8proc_ssize_t>(text.size());
  while (left > 0) {
    utf8proc_int32_t cp = 0;
    const utf8proc_ssize_t n = utf8proc_iterate(p, left, &cp);
    // A byte that does not start a valid sequence is copied as is and the scan moves on by one
    // byte, so bad input never stops the loop.
    if (n <= 0) {
      out += static_cast<char>(*p);
      ++p;
      --left;
      continue;
    }
    // Four bytes hold any encoded code point.
    utf8proc_uint8_t buf[4];
    const utf8proc_ssize_t m = utf8proc_encode_char(utf8proc_tolower(cp), buf);
    out.append(reinterpret_cast<const char*>(buf), static_cast<std::size_t>(m));
    p += n;
    left -= n;
  }
  return out;
}

}  // namespace monitoring::sdk::configuration
