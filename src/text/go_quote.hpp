#pragma once
// Go's quoting of strings and runes (strconv.Quote / QuoteRune), behind %q.

#include <string>

namespace monitoring::text {

// unicode.IsPrint: letters, marks, numbers, punctuation, symbols and U+0020.
bool IsGoPrintable(char32_t r);
// Appends r as it appears inside a Go quoted literal delimited by quote.
void AppendEscapedRune(std::string& out, char32_t r, char quote);
std::string QuoteRune(char32_t r);

}  // namespace monitoring::text
