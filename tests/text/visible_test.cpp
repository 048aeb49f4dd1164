#include "text/visible.hpp"

#include <gtest/gtest.h>

namespace monitoring::text {
namespace {

TEST(Visible, TurnsEveryActiveCharacterIntoAPrintableEscape) {
  struct Case {
    const char* name;
    std::string in;
    std::string want;
  };
  const Case cases[] = {
      {"plain text unchanged", "dev-monitor", "dev-monitor"},
      {"non-ASCII kept", "Neustart erkannt \xe2\x80\x93 \xe5\xbf\x9c\xe7\xad\x94", "Neustart erkannt \xe2\x80\x93 \xe5\xbf\x9c\xe7\xad\x94"},
      {"clear screen", "a\x1b[2Jb", "a\\x1b[2Jb"},
      {"OSC 52 clipboard write", "\x1b]52;c;ZXZpbA==\x07", "\\x1b]52;c;ZXZpbA==\\x07"},
      {"line break forging a row", "x\nforged   active", "x\\nforged   active"},
      {"carriage return and backspace", "ok\r\x08\x08", "ok\\r\\x08\\x08"},
      {"tab and NUL", std::string("a\tb\0c", 5), "a\\tb\\x00c"},
      {"DEL", "a\x7f", "a\\x7f"},
      {"C1 CSI and NEL", "\xc2\x9b" "2J\xc2\x85", "\\u009b2J\\u0085"},
      {"bidi override and isolate", "\xe2\x80\xae" "cod.exe\xe2\x81\xa6", "\\u202ecod.exe\\u2066"},
      {"line separator", "a\xe2\x80\xa8" "b", "a\\u2028b"},
      {"invalid UTF-8", "bad\xff\xc3(", "bad\xef\xbf\xbd\xef\xbf\xbd("},
      {"backslash kept", "C:\\x1b", "C:\\x1b"},
      {"empty", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Visible(c.in), c.want);
    // NeedsVisible has to be true exactly when Visible changes the input, e.g. false for
    // "dev-monitor" and true for "a\x7f".
    EXPECT_EQ(NeedsVisible(c.in), c.in != c.want);
    // Making visible again changes nothing.
    EXPECT_EQ(Visible(Visible(c.in)), c.want);
  }
}

// What a reader of tab-separated output does: every escape back to its character.
std::string undoTSV(std::string_view field) {
  std::string out;
  for (std::size_t i = 0; i < field.size(); ++i) {
    // A plain character, or a backslash that ends the field, is copied as it is.
    if (field[i] != '\\' || i + 1 == field.size()) {
      out += field[i];
      continue;
    }
    // Steps past the backslash to read the escape letter.
    const char c = field[++i];
    if (c == 't') out += '\t';
    else if (c == 'n') out += '\n';
    else if (c == 'r') out += '\r';
    else if (c == '\\') out += '\\';
    else if (c == 'x') {
      // The two characters after \x are read as hex, so "\x1b" gives byte 27; i then skips both
      // digits.
      out += static_cast<char>(std::stoi(std::string(field.substr(i + 1, 2)), nullptr, 16));
      i += 2;
    } else {
      out += '\\';
      out += c;
    }
  }
  return out;
}

TEST(AppendTSVField, EscapesBackslashesSoThatEveryFieldReadsBack) {
  struct Case {
    const char* name;
    std::string in;
    std::string want;
  };
  const Case cases[] = {
      {"plain text unchanged", "dev-monitor", "dev-monitor"},
      {"a real tab", "a\tb", "a\\tb"},
      {"a backslash and a t", "a\\tb", "a\\\\tb"},
      {"a backslash before a real tab", "a\\\tb", "a\\\\\\tb"},
      {"a trailing backslash", "C:\\", "C:\\\\"},
      {"an escape sequence written out", "\\x1b[2J", "\\\\x1b[2J"},
      {"a real escape", "\x1b[2J", "\\x1b[2J"},
      {"empty", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The output starts with a field and a tab, so the check also proves that AppendTSVField
    // appends rather than replaces.
    std::string out = "x\t";
    AppendTSVField(out, c.in);
    EXPECT_EQ(out, "x\t" + c.want);
    // Decoding the expected text must give back the input; for "a\\\tb" the doubled backslash and
    // the \t are told apart only because literal backslashes are doubled.
    EXPECT_EQ(undoTSV(c.want), c.in);
  }
}

TEST(VisibleLines, KeepsLineFeedsAndMakesEverythingElseVisible) {
  struct Case {
    const char* name;
    std::string in;
    std::string want;
  };
  const Case cases[] = {
      {"lines kept", "{\n  \"a\": 1\n}\n", "{\n  \"a\": 1\n}\n"},
      {"escape sequence in a line", "a\x1b]0;PWNED\x07\nb", "a\\x1b]0;PWNED\\x07\nb"},
      {"carriage return cannot overwrite the line", "ok\r\nfake", "ok\\r\nfake"},
      {"tab", "a\tb", "a\\tb"},
      {"bidi override", "\xe2\x80\xae" "cod.exe", "\\u202ecod.exe"},
      {"C1 and invalid UTF-8", "\xc2\x9b" "2J\xff", "\\u009b2J\xef\xbf\xbd"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(VisibleLines(c.in), c.want);
    EXPECT_EQ(VisibleLines(VisibleLines(c.in)), c.want);
    // Line by line, the same as Visible.
    EXPECT_EQ(Visible(c.want), Visible(c.in));
  }
}

}  // namespace
}  // namespace monitoring::text
