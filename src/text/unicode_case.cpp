/*
 * Lowers and case-insensitively compares UTF-8 text one code point at a time through utf8proc.
 * Both public functions walk the text with the local decoder, which steps over a malformed byte on
 * its own. Such a byte is copied or compared as raw bytes, and the walk carries on.
 */
#include "text/unicode_case.hpp"

#include <utf8proc.h>

namespace monitoring::text {
namespace {

// Decodes the next code point; an invalid byte is returned as -1 with length 1.
utf8proc_int32_t next(std::string_view s, std::size_t& pos) {
  utf8proc_int32_t cp = -1;
  auto n = utf8proc_iterate(reinterpret_cast<const utf8proc_uint8_t*>(s.data() + pos),
                            static_cast<utf8proc_ssize_t>(s.size() - pos), &cp);
  // A malformed or truncated sequence gives a non-positive count. Moving one byte on lets the rest
  // of the text still be read.
  if (n <= 0) {
    pos += 1;
    return -1;
  }
  pos += static_cast<std::size_t>(n);
  return cp;
}

}  // namespace

std::string ToLowerUnicode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t pos = 0;
  while (pos < text.size()) {
    const std::size_t start = pos;
    utf8proc_int32_t cp = next(text, pos);
    if (cp < 0) {
      out.append(text.substr(start, pos - start));
      continue;
    }
    utf8proc_uint8_t buf[4];
    auto n = utf8proc_encode_char(utf8proc_tolower(cp), buf);
    out.append(reinterpret_cast<const char*>(buf), static_cast<std::size_t>(n));
  }
  return out;
}

bool EqualFoldUnicode(std::string_view a, std::string_view b) {
  std::size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    const std::size_t ai = i, bj = j;
    utf8proc_int32_t x = next(a, i);
    utf8proc_int32_t y = next(b, j);
    if (x < 0 || y < 0) {
      // Bad bytes are compared as raw slices because every bad byte decodes to -1, which would
      // otherwise make any two of them equal.
      if (a.substr(ai, i - ai) != b.substr(bj, j - bj)) return false;
      continue;
    }
    if (x == y) continue;
    if (utf8proc_tolower(x) != utf8proc_tolower(y) && utf8proc_toupper(x) != utf8proc_toupper(y)) return false;
  }
  // Both sides must be used up, so "ab" and "a" differ.
  return i == a.size() && j == b.size();
}

}  // namespace monitoring::text
