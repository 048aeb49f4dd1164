#pragma once
// Letter case of ASCII text: header names, media types, token types, locale
// names, keys of JSON records and the answers to yes/no prompts. Only "A" to
// "Z" and "a" to "z" change; every other byte (UTF-8 included) stays as it
// is, whatever the C library's locale says. Text users type as names (resource
// groups, severities) is folded by the Unicode case helper instead.

#include <string>
#include <string_view>

namespace monitoring::text {

constexpr char ToLowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
constexpr char ToUpperAscii(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

std::string ToLowerAscii(std::string_view text);

// Equal when lower-cased as above: same length, byte by byte.
bool EqualFoldAscii(std::string_view a, std::string_view b);

}  // namespace monitoring::text
