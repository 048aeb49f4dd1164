/*
 * Checks DecodeBase64URL against a table of padding modes and alphabets. Every refused input must
 * give an error whose message starts with a fixed prefix.
 */
#include "text/base64url.hpp"

#include <gtest/gtest.h>

namespace monitoring::text {
namespace {

TEST(Base64URL, PaddingRulesAndAlphabet) {
  struct Case {
    const char* name;
    const char* input;
    Base64Padding padding;
    bool ok;
    std::string decoded;
  } cases[] = {
      {"unpadded", "eyJhIjoxfQ", Base64Padding::Forbidden, true, R"({"a":1})"},
      {"url alphabet", "-_8", Base64Padding::Forbidden, true, "\xfb\xff"},
      {"padding refused where forbidden", "eyJhIjoxfQ==", Base64Padding::Forbidden, false, ""},
      {"padding accepted where optional", "eyJhIjoxfQ==", Base64Padding::Optional, true, R"({"a":1})"},
      {"unpadded accepted where optional", "eyJhIjoxfQ", Base64Padding::Optional, true, R"({"a":1})"},
      {"padding that does not complete a block", "eyJhIjoxfQ=", Base64Padding::Optional, false, ""},
      {"standard alphabet is not url alphabet", "a+b/", Base64Padding::Optional, false, ""},
      {"one stray character", "abcde", Base64Padding::Forbidden, false, ""},
      {"empty", "", Base64Padding::Forbidden, true, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto decoded = DecodeBase64URL(c.input, c.padding);
    // ASSERT stops the case before `*decoded` is read from a failed result.
    ASSERT_EQ(decoded.has_value(), c.ok);
    if (c.ok) {
      EXPECT_EQ(*decoded, c.decoded);
    } else {
      // rfind from position 0 returning 0 means the message begins with the prefix.
      EXPECT_EQ(decoded.error().message.rfind("illegal base64 data at input byte ", 0), 0u);
    }
  }
}

}  // namespace
}  // namespace monitoring::text
