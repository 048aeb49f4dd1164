#pragma once
// Unicode-aware case handling for user-typed names and labels: resource group
// names match without regard to case, severities are compared lower-cased.

#include <string>
#include <string_view>

namespace monitoring::commands {

// Every code point mapped to its lower-case form; invalid UTF-8 bytes are kept.
std::string ToLower(std::string_view text);

// Equal under simple case folding, code point by code point ("default" and
// "Default", "straße" and "STRAßE", "K" and the Kelvin sign).
bool EqualFold(std::string_view a, std::string_view b);

}  // namespace monitoring::commands
