/*
 * Checks the JWT helpers. SplitJwt cuts a token at every dot without checking how many pieces
 * result. DecodeJwtObject base64url-decodes one piece and accepts it only when it holds a JSON
 * object; otherwise it fails with ErrorKind::Decode. ParseJwtObject keeps member order and refuses
 * nesting past kMaxJSONDepth.
 */
#include "text/jwt_claims.hpp"

#include <gtest/gtest.h>

#include "text/json_parse.hpp"

namespace monitoring::text {
namespace {

TEST(JwtClaims, SplitGivesEveryPieceBetweenTheDots) {
  using Pieces = std::vector<std::string_view>;
  EXPECT_EQ(SplitJwt("h.c.s"), (Pieces{"h", "c", "s"}));
  EXPECT_EQ(SplitJwt("h.c"), (Pieces{"h", "c"}));
  EXPECT_EQ(SplitJwt("a.b.c.d"), (Pieces{"a", "b", "c", "d"}));
  // Empty pieces are kept, and text with no dot is a single piece.
  EXPECT_EQ(SplitJwt(".."), (Pieces{"", "", ""}));
  EXPECT_EQ(SplitJwt("opaque"), (Pieces{"opaque"}));
}

// Padding is accepted only under Base64Padding::Optional. "e+J9" fails because '+' belongs to
// standard base64 but not to the base64url alphabet.
TEST(JwtClaims, DecodeReadsOnlyJsonObjects) {
  struct Case {
    const char* name;
    const char* piece;  // base64url of the text in the comment
    Base64Padding padding;
    bool ok;
  } cases[] = {
      {"object", "eyJleHAiOjF9", Base64Padding::Forbidden, true},             // {"exp":1}
      {"padded where allowed", "eyJhIjoxfQ==", Base64Padding::Optional, true},  // {"a":1}
      {"padded where refused", "eyJhIjoxfQ==", Base64Padding::Forbidden, false},
      {"array", "WzFd", Base64Padding::Optional, false},                     // [1]
      {"null", "bnVsbA", Base64Padding::Optional, false},                    // null
      {"not JSON", "bm9wZQ", Base64Padding::Optional, false},                // nope
      {"not base64url", "e+J9", Base64Padding::Optional, false},
      {"empty", "", Base64Padding::Optional, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto claims = DecodeJwtObject(c.piece, c.padding);
    ASSERT_EQ(claims.has_value(), c.ok);
    if (!c.ok) {
      EXPECT_TRUE(claims.error().is(ErrorKind::Decode));
    }
  }
}

TEST(JwtClaims, ObjectsKeepTheKeyOrderAndTheDepthBound) {
  const auto claims = ParseJwtObject(R"({"sub":"u","exp":2,"account":{"bss":"a"}})");
  ASSERT_TRUE(claims);
  EXPECT_EQ(claims->dump(), R"({"sub":"u","exp":2,"account":{"bss":"a"}})");
  // One bracket level more than kMaxJSONDepth inside an object exceeds the bound, so parsing
  // fails.
  const std::string deep = "{\"a\":" + std::string(kMaxJSONDepth + 1, '[') + std::string(kMaxJSONDepth + 1, ']') + "}";
  EXPECT_FALSE(ParseJwtObject(deep));
}

}  // namespace
}  // namespace monitoring::text
