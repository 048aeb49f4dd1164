#pragma once
// Unicode-aware lower-casing for matching names that users type in any case.

#include <string>
#include <string_view>

namespace monitoring::sdk::configuration {

// Lower-cases each code point; invalid UTF-8 bytes are kept as they are.
std::string ToLowerUnicode(std::string_view text);

}  // namespace monitoring::sdk::configuration
