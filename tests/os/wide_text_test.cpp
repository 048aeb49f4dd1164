/*
 * Checks Widen and Narrow between UTF-8 and UTF-16 wide text, both in round trips and in how
 * broken input is replaced.
 */
#include "os/wide_text.hpp"

#include <gtest/gtest.h>

namespace monitoring::os {
namespace {

TEST(WideText, RoundTripsEveryPlane) {
  struct Case {
    const char* name;
    std::string utf8;
    std::wstring utf16;
  };
  // The astral case needs a surrogate pair: one code point above U+FFFF becomes two wide units,
  // and Narrow must join them back into four bytes.
  const Case cases[] = {
      {"ascii", "config.json", L"config.json"},
      {"latin", "caf\xc3\xa9", L"caf\u00e9"},
      {"japanese", "\xe7\x9b\xa3\xe8\xa6\x96", L"\u76e3\u8996"},
      {"astral", "\xf0\x9f\x93\x88", std::wstring{wchar_t(0xD83D), wchar_t(0xDCC8)}},
      {"empty", "", L""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Widen(c.utf8), c.utf16);
    EXPECT_EQ(Narrow(c.utf16), c.utf8);
  }
}

TEST(WideText, BrokenInputBecomesReplacementCharacters) {
  struct Case {
    const char* name;
    std::string utf8;
    std::wstring utf16;
  };
  const Case cases[] = {
      {"lone continuation", "a\x80" "b", L"a\uFFFDb"},
      {"cut sequence", "a\xe7\x9b", L"a\uFFFD\uFFFD"},
      {"overlong slash", "\xc0\xaf", L"\uFFFD"},
      {"surrogate encoded", "\xed\xa0\x80", L"\uFFFD"},
      {"beyond U+10FFFF", "\xf4\x90\x80\x80", L"\uFFFD"},
  };
  // Only Widen is checked here. An overlong, surrogate or out-of-range sequence yields one U+FFFD,
  // while a cut sequence of two bytes yields two.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Widen(c.utf8), c.utf16);
  }
  // A lone surrogate of UTF-16 (Windows allows them in names) is U+FFFD.
  EXPECT_EQ(Narrow(std::wstring{L'a', wchar_t(0xDC00), L'b'}), "a\xef\xbf\xbd" "b");
}

}  // namespace
}  // namespace monitoring::os
