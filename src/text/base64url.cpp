/*
 * Decodes base64url by accumulating six bits per character and emitting a byte whenever eight are
 * available.
 */
#include "text/base64url.hpp"

#include <cstdint>

namespace monitoring::text {
namespace {

int valueOf(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '-') return 62;
  if (c == '_') return 63;
  return -1;
}

std::unexpected<Error> illegalAt(std::size_t index) {
  return Fail("illegal base64 data at input byte " + std::to_string(index), ErrorKind::Decode);
}

}  // namespace

Result<std::string> DecodeBase64URL(std::string_view text, Base64Padding padding) {
  std::string_view data = text;
  if (padding == Base64Padding::Optional) {
    std::size_t pads = 0;
    while (!data.empty() && data.back() == '=' && pads < 2) {
      data.remove_suffix(1);
      ++pads;
    }
    // Trailing "=" (at most two) is accepted only when the whole text is a multiple of four. For
    // example, "QQ==" decodes, but "QQ=" fails at byte 2.
    if (pads > 0 && text.size() % 4 != 0) return illegalAt(data.size());
  }
  // One leftover character carries only six bits and cannot make a byte. For example, "QUJDR"
  // fails at byte 4.
  if (data.size() % 4 == 1) return illegalAt(data.size() - 1);
  std::string out;
  out.reserve(data.size() * 3 / 4);
  std::uint32_t buffer = 0;
  int bits = 0;
  for (std::size_t i = 0; i < data.size(); ++i) {
    const int v = valueOf(data[i]);
    if (v < 0) return illegalAt(i);
    buffer = (buffer << 6) | static_cast<std::uint32_t>(v);
    bits += 6;
    // Leftover bits after the last whole byte are never emitted.
    if (bits >= 8) {
      bits -= 8;
      out += static_cast<char>((buffer >> bits) & 0xFF);
    }
  }
  return out;
}

}  // namespace monitoring::text
