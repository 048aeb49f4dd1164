#pragma once
// Decoding of one UTF-8 sequence with Go's rules: overlong forms, surrogates
// and code points past U+10FFFF are invalid, and an invalid sequence counts as
// a single byte so that the caller can replace it and carry on.

#include <cstddef>
#include <string_view>

namespace monitoring::text {

struct DecodedRune {
  char32_t rune;     // the code point, or U+FFFD when invalid
  std::size_t size;  // bytes consumed, at least 1 for non-empty input
  bool valid;
};

DecodedRune DecodeRune(std::string_view s);

}  // namespace monitoring::text
