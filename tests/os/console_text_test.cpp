/*
 * Table tests for two console-text helpers: AttributesAfter, which applies the codes of one colour
 * sequence to a console attribute word, given the current attributes and a default, and
 * IncompleteTail, which says how many trailing bytes of a write belong to an unfinished UTF-8
 * character or escape sequence.
 */
#include "os/console_text.hpp"

#include <gtest/gtest.h>

namespace monitoring::os {
namespace {

// All three foreground bits: the default colour handed to AttributesAfter and the usual starting
// state.
constexpr std::uint16_t kWhite = kForegroundRed | kForegroundGreen | kForegroundBlue;

// The sequences the colour functions write, as a console without
// virtual-terminal processing shows them.
TEST(ConsoleText, ColourSequencesBecomeConsoleAttributes) {
  struct Case {
    const char* name;
    std::uint16_t current;
    const char* parameters;
    std::uint16_t want;
  };
  const Case cases[] = {
      {"bold", kWhite, "1", kWhite | kForegroundIntensity},
      {"red bold (FAILED)", kWhite, "31;1", kForegroundRed | kForegroundIntensity},
      {"green bold (OK)", kWhite, "32;1", kForegroundGreen | kForegroundIntensity},
      {"yellow bold (commands)", kWhite, "33;1", kForegroundRed | kForegroundGreen | kForegroundIntensity},
      {"cyan bold (names)", kWhite, "36;1", kForegroundGreen | kForegroundBlue | kForegroundIntensity},
      {"magenta bold (warnings)", kWhite, "35;1", kForegroundRed | kForegroundBlue | kForegroundIntensity},
      {"reset", kForegroundRed | kForegroundIntensity, "0", kWhite},
      {"empty is a reset", kForegroundGreen, "", kWhite},
      {"bright blue", kWhite, "94", kForegroundBlue | kForegroundIntensity},
      {"background keeps the foreground", kForegroundRed, "44", kForegroundRed | kBackgroundBlue},
      {"default foreground", kForegroundRed | kForegroundIntensity, "39", kWhite | kForegroundIntensity},
      {"normal intensity", kWhite | kForegroundIntensity, "22", kWhite},
      {"unknown codes change nothing", kForegroundGreen, "4;7;38", kForegroundGreen},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The default passed is kWhite, so "39" from red plus intensity yields kWhite with intensity
    // kept, while "0" or an empty text drops intensity too.
    EXPECT_EQ(AttributesAfter(c.current, kWhite, c.parameters), c.want);
  }
}

TEST(ConsoleText, AWriteNeverEndsInsideACharacterOrASequence) {
  struct Case {
    const char* name;
    std::string_view text;
    // Bytes at the end that must wait for the next write: for x\x1b[31; that is the escape, '[',
    // '3', '1' and ';', five bytes. A final letter such as 'm' or 'K' closes the sequence and
    // leaves none.
    std::size_t tail;
  };
  const Case cases[] = {
      {"plain", "OK\n", 0},
      {"whole Japanese", "\xe7\x9b\xa3\xe8\xa6\x96", 0},
      {"two of three bytes", "ab\xe7\x9b", 2},
      {"one of four bytes", "a\xf0", 1},
      {"escape alone", "OK\x1b", 1},
      {"sequence without its final byte", "x\x1b[31;", 5},
      {"whole sequence", "x\x1b[31;1m", 0},
      {"erase line", "\r\x1b[K", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(IncompleteTail(c.text), c.tail);
  }
}

}  // namespace
}  // namespace monitoring::os
