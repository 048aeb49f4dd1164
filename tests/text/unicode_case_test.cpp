#include "text/unicode_case.hpp"

#include <gtest/gtest.h>

namespace monitoring::text {
namespace {

TEST(UnicodeCase, SimpleFolding) {
  struct Case {
    const char* a;
    const char* b;
    bool equal;
  } cases[] = {
      {"Default", "default", true},   {"DEFAULT", "default", true}, {"Ünïcode", "üNÏCODE", true},
      {"\u212A", "k", true},          {"Default", "Defaults", false}, {"", "", true},
      {"Grüße", "GRÜSSE", false},    {"abc", "abd", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.a) + " vs " + c.b);
    EXPECT_EQ(EqualFoldUnicode(c.a, c.b), c.equal);
  }
  EXPECT_EQ(ToLowerUnicode("HIGH Ünï"), "high ünï");
}

// The two ways of ignoring case differ, and each caller keeps its own: the
// long s upper-cases to "S" but lower-cases to itself.
TEST(UnicodeCase, FoldingMatchesWhereLowerCasingDoesNot) {
  EXPECT_TRUE(EqualFoldUnicode("\u017F", "s"));
  EXPECT_NE(ToLowerUnicode("\u017F"), ToLowerUnicode("s"));
  EXPECT_EQ(ToLowerUnicode("\u212A"), "k");
}

TEST(UnicodeCase, InvalidBytesAreKeptAndMatchOnlyThemselves) {
  EXPECT_EQ(ToLowerUnicode("A\xff" "B\xc3"), "a\xff" "b\xc3");
  EXPECT_TRUE(EqualFoldUnicode("A\xff", "a\xff"));
  EXPECT_FALSE(EqualFoldUnicode("\xff", "\xfe"));
  EXPECT_FALSE(EqualFoldUnicode("\xc3", "\xc3\x84"));
}

}  // namespace
}  // namespace monitoring::text
