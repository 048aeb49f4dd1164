#pragma once
// Texts kept one after another in one buffer, each after its length: a
// listing's rows are stored this way until they are printed, with a header of
// one byte for a short text instead of a record of pointers and sizes.
//
// A length is written seven bits a byte, low bits first, the top bit set on
// every byte but the last (at most ten bytes for 64 bits).

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace monitoring::text {

inline constexpr std::size_t kLongestLength = 10;

inline void AppendLength(std::string& to, std::uint64_t value) {
  while (value >= 0x80) {
    to.push_back(static_cast<char>((value & 0x7f) | 0x80));
    value >>= 7;
  }
  to.push_back(static_cast<char>(value));
}

// Reads the length written at `at` by AppendLength and moves `at` past it.
// The buffer is the program's own: it is not checked.
inline std::uint64_t ReadLength(std::string_view from, std::size_t& at) {
  std::uint64_t value = 0;
  for (int shift = 0;; shift += 7) {
    const auto byte = static_cast<unsigned char>(from[at++]);
    value |= std::uint64_t{byte & 0x7fu} << shift;
    if (byte < 0x80) return value;
  }
}

// A text after its length.
inline void AppendText(std::string& to, std::string_view text) {
  AppendLength(to, text.size());
  to.append(text);
}

inline std::string_view ReadText(std::string_view from, std::size_t& at) {
  const std::size_t length = ReadLength(from, at);
  const std::string_view text = from.substr(at, length);
  at += length;
  return text;
}

}  // namespace monitoring::text
