#pragma once
// Letter case of text users type as names and labels (resource group names,
// alert severities, plugin repository names), code point by code point with
// the simple case mappings of Unicode. Invalid UTF-8 bytes are kept as they
// are and only ever match themselves.
//
// Two ways of ignoring case, because the callers rely on different answers:
// - comparing ToLowerUnicode of both sides: "ſ" (long s) and "s" differ,
//   since the lower case of "ſ" is itself;
// - EqualFoldUnicode: two code points are equal when their lower or their
//   upper cases are, so "ſ" and "s" match (both upper-case to "S"), as do
//   "K" and the Kelvin sign.
// Neither expands a letter ("ß" never matches "SS").

#include <string>
#include <string_view>

namespace monitoring::text {

// Every code point mapped to its lower-case form.
std::string ToLowerUnicode(std::string_view text);

// Equal under simple case folding, code point by code point ("default" and
// "Default", "straße" and "STRAßE", "K" and the Kelvin sign).
bool EqualFoldUnicode(std::string_view a, std::string_view b);

}  // namespace monitoring::text
