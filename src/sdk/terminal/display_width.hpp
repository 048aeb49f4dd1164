#pragma once
// Display width of text on a terminal, in columns.
//
// Colour sequences are removed first; the rest is split into grapheme
// clusters, each counting the width of its first code point of non-zero
// width: 0 for control, combining, format and unassigned code points, 2 for
// East Asian Wide and Fullwidth, 2 for East Asian Ambiguous and private-use
// code points when the East Asian rule is on, 1 otherwise.
//
// The East Asian rule: MONITORING_EAST_ASIAN_WIDTH=1 turns it on and =0 off;
// otherwise it is on when the console's code page or the locale's language
// (the first non-empty of LC_ALL, LC_CTYPE, LANG) is East Asian. A run's
// settings reader decides it (EastAsianRule) and hands it to the process
// (UseEastAsianRule).

#include <cstddef>
#include <string_view>

namespace monitoring::sdk::terminal {

std::size_t DisplayWidth(std::string_view text, bool eastAsian);
// DisplayWidth under the process's East Asian rule.
std::size_t DisplayWidth(std::string_view text);

int CodePointWidth(char32_t codePoint, bool eastAsian);

// The rule for a setting value ("1" on, "0" off), the console's output code
// page (0 where there is none: POSIX terminals) and a locale name (pure; for
// tests). A console decides by its code page: 932, 936, 949, 950 and 51932
// are the East Asian ones; without one, the locale's language does.
bool EastAsianRule(std::string_view setting, unsigned codePage, std::string_view locale);
// The process's rule: off until a run sets it.
bool EastAsianRuleInUse();
void UseEastAsianRule(bool eastAsian);

}  // namespace monitoring::sdk::terminal
