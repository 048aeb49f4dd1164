/*
 * Tests how claims are read from a UAA token payload and when two tokens count as the same user,
 * building each token from a JSON payload with TokenWithPayload.
 */
#include "sdk_surface/session/uaa_claims.hpp"

#include <gtest/gtest.h>

#include "sdk/session/token_support.hpp"

namespace monitoring::sdk::session {
namespace {

using testing::TokenWithPayload;

TEST(NewUAATokenInfo, ReadsClaims) {
  const auto info = NewUAATokenInfo(TokenWithPayload(
      R"({"user_name": "ada", "email": "ada@example.com", "user_id": "u-1", "exp": 10, "iat": 5})"));
  EXPECT_EQ(info.Username, "ada");
  EXPECT_EQ(info.Email, "ada@example.com");
  EXPECT_EQ(info.UserGUID, "u-1");
  EXPECT_EQ(info.Expiry.Time().unixSeconds, 10);
  EXPECT_EQ(info.IssueAt.Time().unixSeconds, 5);
  // A user_id given as a number rather than a string makes the whole result equal an empty
  // UAATokenInfo.
  EXPECT_EQ(NewUAATokenInfo(TokenWithPayload(R"({"user_id": 7})")), UAATokenInfo{});
}

TEST(SameUAAUser, OnlyTokensNamingTheSameUser) {
  struct Case {
    const char* name;
    std::string a, b;
    bool same;
  } cases[] = {
      {"same user, other claims", TokenWithPayload(R"({"user_id":"u-1","n":1})"),
       TokenWithPayload(R"({"user_id":"u-1","n":2})"), true},
      {"other user", TokenWithPayload(R"({"user_id":"u-1"})"), TokenWithPayload(R"({"user_id":"u-2"})"), false},
      {"no user in either", TokenWithPayload(R"({"email":"a"})"), TokenWithPayload(R"({"email":"a"})"), false},
      {"not a token", "bearer x", "bearer x", false},
  };
  // Tokens match only when both carry the same user_id; if neither has one, or neither can be read
  // as a token, they never match, even when the strings are identical.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(SameUAAUser(c.a, c.b), c.same);
  }
}

}  // namespace
}  // namespace monitoring::sdk::session
