// Display widths of text by grapheme clusters and East Asian Width.

#include <gtest/gtest.h>

#include "sdk/terminal/display_width.hpp"
#include "sdk/terminal/east_asian_width.hpp"

namespace monitoring::sdk::terminal {
namespace {

// Every case runs twice, with the East Asian rule off and then on. The two widths differ only
// where an ambiguous code point takes two columns under the rule. For example, "José" gives 4 then
// 5, because only the é widens. Escape sequences, controls, unassigned code points and combining
// marks count zero, and each invalid byte counts one.
TEST(DisplayWidth, CountsClustersByTheirFirstVisibleCodePoint) {
  struct Case {
    const char* name;
    std::string text;
    std::size_t narrow;      // East Asian rule off
    std::size_t eastAsian;   // East Asian rule on
  };
  const Case cases[] = {
      {"ASCII", "hello", 5, 5},
      {"empty", "", 0, 0},
      {"wide ideographs", "日本語", 6, 6},
      {"fullwidth letters", "ＡＢ", 4, 4},
      {"combining acute accent", "e\u0301", 1, 1},
      {"decomposed Hangul syllable", "\u1100\u1161", 2, 2},
      {"family emoji sequence", "👨‍👩‍👧", 2, 2},
      {"emoji with skin tone", "👍🏽", 2, 2},
      {"colour sequences count zero", "\x1b[31;1m日本\x1b[0m ok", 7, 7},
      {"control characters count zero", "a\tb\x07", 2, 2},
      {"unassigned code point counts zero", "a\u0378", 1, 1},
      {"greek is ambiguous", "αβ", 2, 4},
      {"circled digit is ambiguous", "①", 1, 2},
      {"private use", "\uE000", 1, 2},
      {"ambiguous combining mark stays zero", "a\u0300", 1, 1},
      {"invalid bytes count one each", "a\xff\xfe", 3, 3},
      {"accented Latin is ambiguous", "José", 4, 5},
      {"no-break space is narrow", "NOM\u00a0:", 5, 5},
      {"narrow no-break space is narrow", "stop\u202f?", 6, 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(DisplayWidth(c.text, false), c.narrow);
    EXPECT_EQ(DisplayWidth(c.text, true), c.eastAsian);
  }
}

// The cases sit on range edges: U+00A1 is ambiguous but U+00A2 is not, and U+10FFFD is ambiguous
// while U+10FFFE just past it is not.
TEST(EastAsianAmbiguous, TableComesFromTheUnicodeData) {
  struct Case {
    char32_t codePoint;
    bool ambiguous;
  };
  const Case cases[] = {
      {0x00A1, true},  {0x00A2, false}, {0x00A7, true},   {0x00A8, true},  {0x03B1, true},
      {0x2460, true},  {0x4E00, false}, {0x0041, false},  {0xE000, true},  {0xF8FF, true},
      {0xFFFD, true},  {0x10FFFD, true}, {0x10FFFE, false}, {0x0000, false},
  };
  for (const Case& c : cases) {
    // The trace shows the code point as a number, so a failing case names it.
    SCOPED_TRACE(static_cast<unsigned>(c.codePoint));
    EXPECT_EQ(IsEastAsianAmbiguous(c.codePoint), c.ambiguous);
  }
}

// The cases show the precedence: "1" turns the rule on and "0" turns it off, whatever else is
// given. With an empty setting, a nonzero code page decides and the locale is ignored. Only with
// neither does the locale's language decide, so "ja", "ko" and "zh" turn it on, while "jam_JM"
// does not.
TEST(EastAsianRule, SettingFirstThenCodePageThenLocaleLanguage) {
  struct Case {
    const char* setting;
    unsigned codePage;  // 0: no console code page (POSIX terminals)
    const char* locale;
    bool on;
  };
  const Case cases[] = {
      {"", 0, "ja_JP.UTF-8", true},   {"", 0, "ko_KR", true},        {"", 0, "zh_TW.Big5", true},
      {"", 0, "zh", true},            {"", 0, "en_US.UTF-8", false}, {"", 0, "C", false},
      {"", 0, "", false},             {"", 0, "jam_JM", false},      {"0", 0, "ja_JP.UTF-8", false},
      {"1", 0, "en_US", true},        {"1", 0, "", true},            {"yes", 0, "de_DE", false},
      // A console's code page decides, whatever the locale says.
      {"", 932, "en_US", true},       {"", 936, "", true},           {"", 949, "", true},
      {"", 950, "", true},            {"", 51932, "", true},         {"", 437, "ja_JP", false},
      {"", 65001, "ja-JP", false},    {"0", 932, "", false},         {"1", 437, "", true},
  };
  for (const Case& c : cases) {
    // The trace joins the three inputs, for example "0/932/", because one code point cannot
    // identify the case.
    SCOPED_TRACE(std::string(c.setting) + "/" + std::to_string(c.codePage) + "/" + c.locale);
    EXPECT_EQ(EastAsianRule(c.setting, c.codePage, c.locale), c.on);
  }
}

}  // namespace
}  // namespace monitoring::sdk::terminal
