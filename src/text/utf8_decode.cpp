/*
 * Decodes the first UTF-8 sequence of a view. It checks the lead byte and the range of the second
 * byte so that overlong forms, surrogates and values above U+10FFFF fail. Any failure returns
 * kInvalid: U+FFFD, one byte, not valid.
 */
#include "text/utf8_decode.hpp"

namespace monitoring::text {
namespace {

constexpr DecodedRune kInvalid{0xFFFD, 1, false};

bool Continuation(unsigned char b, unsigned char lo = 0x80, unsigned char hi = 0xBF) {
  return b >= lo && b <= hi;
}

}  // namespace

DecodedRune DecodeRune(std::string_view s) {
  if (s.empty()) return {0xFFFD, 0, false};
  const auto b0 = static_cast<unsigned char>(s[0]);
  if (b0 < 0x80) return {b0, 1, true};
  std::size_t size = 0;
  unsigned char lo = 0x80, hi = 0xBF;
  char32_t rune = 0;
  // Leads 0xC0 and 0xC1 fall to the final branch, since they could only start overlong two-byte
  // forms.
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    size = 2, rune = b0 & 0x1F;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    size = 3, rune = b0 & 0x0F;
    if (b0 == 0xE0) lo = 0xA0;  // overlong
    if (b0 == 0xED) hi = 0x9F;  // surrogates
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    size = 4, rune = b0 & 0x07;
    if (b0 == 0xF0) lo = 0x90;  // overlong
    if (b0 == 0xF4) hi = 0x8F;  // past U+10FFFF
  } else {
    return kInvalid;
  }
  if (s.size() < size) return kInvalid;
  for (std::size_t i = 1; i < size; ++i) {
    const auto b = static_cast<unsigned char>(s[i]);
    // Only the second byte gets the narrowed range. For example, E0 80 80 fails because 0x80 is
    // below 0xA0.
    if (!(i == 1 ? Continuation(b, lo, hi) : Continuation(b))) return kInvalid;
    rune = (rune << 6) | (b & 0x3F);
  }
  return {rune, size, true};
}

}  // namespace monitoring::text
