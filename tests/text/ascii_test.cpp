#include "text/ascii.hpp"

#include <gtest/gtest.h>

namespace monitoring::text {
namespace {

TEST(Ascii, OnlyAsciiLettersChangeCase) {
  EXPECT_EQ(ToLowerAscii("Content-Type: Application/JSON; Charset=UTF-8"),
            "content-type: application/json; charset=utf-8");
  // Bytes beyond ASCII stay: "Ä" in UTF-8 and a lone Latin-1 byte.
  EXPECT_EQ(ToLowerAscii("\xc3\x84Z\xc4"), "\xc3\x84z\xc4");
  EXPECT_EQ(ToLowerAscii("@[`{"), "@[`{");  // the neighbours of the letter ranges
  EXPECT_EQ(ToUpperAscii('q'), 'Q');
  EXPECT_EQ(ToUpperAscii('{'), '{');
}

TEST(Ascii, EqualFoldComparesByteForByteIgnoringAsciiCase) {
  struct Case {
    const char* a;
    const char* b;
    bool equal;
  } cases[] = {
      {"Authorization", "authorization", true}, {"BEARER", "bearer", true}, {"", "", true},
      {"bearer", "bearer ", false},             {"\xc3\x84", "\xc3\xa4", false},  // Ä and ä differ beyond ASCII
      {"[", "{", false},                        {"@", "`", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.a) + " vs " + c.b);
    EXPECT_EQ(EqualFoldAscii(c.a, c.b), c.equal);
    EXPECT_EQ(EqualFoldAscii(c.b, c.a), c.equal);
  }
}

}  // namespace
}  // namespace monitoring::text
