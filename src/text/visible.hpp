#pragma once
// Text that came from outside (a service's answer, a host file) can hold
// characters that act on a terminal instead of showing: escape sequences
// that clear the screen, set the title or write the clipboard, carriage
// returns and backspaces that overwrite what was printed, line breaks that
// forge table rows or messages, and bidirectional overrides that reorder
// what the reader sees. Visible turns each of them into a printable escape,
// so the text shows what it holds and can never drive the terminal:
//
//   Visible("prod\x1b[2J")   -> "prod\x1b[2J" written as the six characters \x1b[2J
//   Visible("a\nb")          -> the four characters a \ n b
//   Visible("\u202eevil")    -> \u202e followed by evil
//
// C0 controls and DEL become \xNN (\n, \r and \t in their short forms); C1
// controls, the bidirectional embeddings, overrides and isolates (U+202A to
// U+202E, U+2066 to U+2069) and the line and paragraph separators become
// \uNNNN; invalid UTF-8 becomes U+FFFD. Everything else, backslashes
// included, is kept, so making visible twice changes nothing.

#include <string>
#include <string_view>

namespace monitoring::text {

std::string Visible(std::string_view text);
// The same for a text the caller gives up: a text that needs no change (by
// far the most common) is handed back without a copy.
std::string Visible(std::string&& text);
inline std::string Visible(const char* text) { return Visible(std::string_view(text)); }

// Whether Visible would change the text.
bool NeedsVisible(std::string_view text);

// A field of tab-separated output: Visible, and a backslash written as "\\",
// so that a reader can undo every escape (a name holding the two characters
// \t reads back as those, never as a tab). Appended to `out`.
void AppendTSVField(std::string& out, std::string_view text);

// The same for a text of several lines, such as a body in the HTTP trace:
// every line feed stays a line break, everything else is made visible as
// Visible does (a carriage return too, so no line can overwrite another).
std::string VisibleLines(std::string_view text);

}  // namespace monitoring::text
