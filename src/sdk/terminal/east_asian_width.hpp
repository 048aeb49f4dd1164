#pragma once
// East Asian Ambiguous code points (width 1 or 2 depending on the locale),
// from a range table generated at build time out of EastAsianWidth.txt.

#include <cstddef>

namespace monitoring::sdk::terminal {

namespace detail {
struct CodePointRange {
  char32_t first;
  char32_t last;
};
extern const CodePointRange kAmbiguousRanges[];
extern const std::size_t kAmbiguousRangeCount;
}  // namespace detail

bool IsEastAsianAmbiguous(char32_t codePoint);

}  // namespace monitoring::sdk::terminal
