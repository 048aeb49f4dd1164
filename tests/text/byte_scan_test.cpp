// The scan for the next byte that needs a look, and the writers that copy
// the runs between such bytes whole: whatever the length of the run before
// it (inside a block of 16 bytes, on its edge, in the tail after the last
// whole block), a special byte is found and handled exactly as it would be
// standing alone.
#include "text/byte_scan.hpp"

#include <gtest/gtest.h>

#include <string>

#include "text/json_text.hpp"
#include "text/visible.hpp"

namespace monitoring::text {
namespace {

bool stopsAt(unsigned char c, unsigned stops) {
  if (c < 0x20 || c >= 0x80) return true;
  if ((stops & kStopQuoteBackslash) && (c == '"' || c == '\\')) return true;
  if ((stops & kStopHTML) && (c == '<' || c == '>' || c == '&')) return true;
  return (stops & kStopDEL) && c == 0x7F;
}

TEST(NextStopByte, FindsTheFirstStoppingByteAtAnyOffset) {
  const std::string specials = std::string("\"\\<>&\x7f\x01\x1f\x80\xff", 10) + std::string(1, '\0');
  for (unsigned stops = 0; stops < 8; ++stops) {
    for (const char special : specials) {
      for (std::size_t before = 0; before <= 40; ++before) {
        // A run of plain bytes, the special one, then more plain bytes.
        const std::string text = std::string(before, 'a') + special + std::string(20, 'b');
        const std::size_t want = stopsAt(static_cast<unsigned char>(special), stops) ? before : text.size();
        for (std::size_t from : {std::size_t{0}, before / 2, before}) {
          SCOPED_TRACE("stops " + std::to_string(stops) + ", byte " +
                       std::to_string(static_cast<unsigned char>(special)) + ", at " + std::to_string(before) +
                       ", from " + std::to_string(from));
          EXPECT_EQ(NextStopByte(text, from, stops), want);
        }
      }
    }
    EXPECT_EQ(NextStopByte("", 0, stops), 0u);
    EXPECT_EQ(NextStopByte(std::string(100, 'x'), 100, stops), 100u);
  }
}

TEST(NextStopByte, WritersHandleASpecialPieceTheSameAfterAnyRun) {
  struct Case {
    const char* name;
    std::string piece;
    std::string json;     // the piece inside a JSON string of the listing's options
    std::string visible;  // the piece made visible
  };
  const Case cases[] = {
      {"quote", "\"", "\\\"", "\""},
      {"backslash", "\\", "\\\\", "\\"},
      {"line feed", "\n", "\\n", "\\n"},
      {"escape", "\x1b", "\\u001b", "\\x1b"},
      {"delete", "\x7f", "\\u007f", "\\x7f"},
      {"angle brackets kept", "<&>", "<&>", "<&>"},
      {"a wide character", "\xc3\xa9", "\xc3\xa9", "\xc3\xa9"},
      {"a C1 control", "\xc2\x9b", "\\u009b", "\\u009b"},
      {"a bidirectional override", "\xe2\x80\xae", "\\u202e", "\\u202e"},
      {"a line separator", "\xe2\x80\xa8", "\\u2028", "\\u2028"},
      {"an invalid byte", "\xff", "\\ufffd", "\xef\xbf\xbd"},
      {"a sequence cut short at the end", "\xe2\x80", "\\ufffd\\ufffd", "\xef\xbf\xbd\xef\xbf\xbd"},
  };
  const JsonTextOptions listing{.indent = true, .escapeHTML = false, .escapeDELAndC1 = true, .escapeBidi = true};
  for (const auto& c : cases) {
    for (std::size_t before = 0; before <= 40; ++before) {
      for (std::size_t after : {std::size_t{0}, std::size_t{3}, std::size_t{17}}) {
        SCOPED_TRACE(std::string(c.name) + " after " + std::to_string(before) + " bytes, " + std::to_string(after) +
                     " after it");
        const std::string head(before, 'a'), tail(after, 'z');
        std::string json;
        AppendJSONString(json, head + c.piece + tail, listing);
        EXPECT_EQ(json, "\"" + head + c.json + tail + "\"");
        EXPECT_EQ(Visible(head + c.piece + tail), head + c.visible + tail);
        EXPECT_EQ(NeedsVisible(head + c.piece + tail), c.visible != c.piece);
        // A tab-separated field is the visible text with its backslashes escaped too.
        std::string field;
        AppendTSVField(field, head + c.piece + tail);
        EXPECT_EQ(field, head + (c.piece == "\\" ? std::string("\\\\") : c.visible) + tail);
      }
    }
  }
}

}  // namespace
}  // namespace monitoring::text
