#include "sdk/terminal/east_asian_width.hpp"

#include <algorithm>

namespace monitoring::sdk::terminal {

bool IsEastAsianAmbiguous(char32_t codePoint) {
  const auto* begin = detail::kAmbiguousRanges;
  const auto* end = begin + detail::kAmbiguousRangeCount;
  // First range whose last code point is not below codePoint.
  const auto* it = std::lower_bound(begin, end, codePoint,
                                    [](const detail::CodePointRange& r, char32_t cp) { return r.last < cp; });
  return it != end && it->first <= codePoint;
}

}  // namespace monitoring::sdk::terminal
