/*
 * Checks how claims are read out of an access token. decodeAccessToken takes the second
 * dot-separated piece as unpadded base64url. When there are fewer than three pieces it gives an
 * empty string rather than a failure. NewIAMTokenInfo decodes that piece as a JSON object into an
 * IAMTokenInfo record, and falls back to the empty record whenever any step is not exact. The last
 * test shows that an absent exp claim and an exp of 0 give different times.
 */
#include "sdk/session/claims.hpp"

#include <gtest/gtest.h>

#include "sdk/session/token_support.hpp"

namespace monitoring::sdk::session {
namespace {

using testing::Base64URL;
using testing::TokenWithPayload;

TEST(DecodeAccessToken, PayloadPieceRules) {
  // ok says whether a value is expected at all. bytes is compared only when one is, and holds the
  // decoded payload, which stays empty when the token has fewer than three pieces.
  struct Case {
    const char* name;
    std::string token;
    bool ok;
    std::string bytes;
  };
  // "abcde" has five characters. A length that is one more than a multiple of four cannot come
  // from whole bytes, so it is refused rather than cut.
  const Case cases[] = {
      {"three pieces", "Bearer x." + Base64URL("{\"a\":1}") + ".sig", true, "{\"a\":1}"},
      {"more pieces use the second", "x." + Base64URL("hi") + ".y.z", true, "hi"},
      {"two pieces give nothing", "Bearer x.y", true, ""},
      {"no dots give nothing", "opaque", true, ""},
      {"empty token", "", true, ""},
      {"padding is refused", "x.aGk=.y", false, ""},
      {"standard alphabet is refused", "x.+/8.y", false, ""},
      {"impossible length", "x.abcde.y", false, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto got = decodeAccessToken(c.token);
    // An ASSERT inside the loop leaves the whole test, so the dereference below is never reached
    // on an empty result.
    ASSERT_EQ(got.has_value(), c.ok);
    if (c.ok) {
      EXPECT_EQ(*got, c.bytes);
    }
  }
}

// Keys the record has no field for, such as extra inside account and the unknown array, are
// skipped without spoiling the rest of the record.
TEST(NewIAMTokenInfo, ReadsEveryClaim) {
  const auto info = NewIAMTokenInfo(TokenWithPayload(R"({
    "iam_id": "IBMid-1", "id": "id-1", "realmid": "realm", "identifier": "ident",
    "given_name": "Ada", "family_name": "Lovelace", "name": "Ada Lovelace", "email": "ada@example.com",
    "account": {"bss": "acc-1", "ims": "ims-1", "valid": true, "extra": 1},
    "sub": "ada@example.com", "sub_type": "ServiceId", "iss": "https://iam", "grant_type": "password",
    "scope": "openid", "exp": 1700000000, "iat": 1699990000, "unknown": [1, 2]})"));
  EXPECT_EQ(info.IAMID, "IBMid-1");
  EXPECT_EQ(info.ID, "id-1");
  EXPECT_EQ(info.RealmID, "realm");
  EXPECT_EQ(info.Identifier, "ident");
  EXPECT_EQ(info.Firstname, "Ada");
  EXPECT_EQ(info.Lastname, "Lovelace");
  EXPECT_EQ(info.Fullname, "Ada Lovelace");
  EXPECT_EQ(info.UserEmail, "ada@example.com");
  EXPECT_EQ(info.Accounts, (AccountsInfo{"acc-1", "ims-1", true}));
  EXPECT_EQ(info.Subject, "ada@example.com");
  EXPECT_EQ(info.SubjectType, "ServiceId");
  EXPECT_EQ(info.Issuer, "https://iam");
  EXPECT_EQ(info.GrantType, "password");
  EXPECT_EQ(info.Scope, "openid");
  EXPECT_EQ(info.Expiry.Time().unixSeconds, 1700000000);
  EXPECT_EQ(info.IssueAt.Time().unixSeconds, 1699990000);
}

// Anything that does not decode cleanly gives the empty record, never a
// partly filled one.
TEST(NewIAMTokenInfo, StrictDecodingGivesEmptyRecord) {
  struct Case {
    const char* name;
    std::string token;
  };
  // Every payload carries a valid email, so a decoder that kept what it had read before failing
  // would give a record that is not empty.
  const std::string email = R"("email": "ada@example.com")";
  // "payload not an object" takes the first seven characters of email, the quoted word "email",
  // and builds the JSON array ["email"] from them. "two pieces" and "empty payload" are cases that
  // decodeAccessToken lets through with empty bytes, yet the record still stays empty.
  const Case cases[] = {
      {"two pieces", "bearer a." + Base64URL("{" + email + "}")},
      {"exp as fraction", TokenWithPayload("{" + email + R"(, "exp": 1700000000.5})")},
      {"exp in exponent form", TokenWithPayload("{" + email + R"(, "exp": 1.7e9})")},
      {"exp as string", TokenWithPayload("{" + email + R"(, "exp": "1700000000"})")},
      {"iat as fraction", TokenWithPayload("{" + email + R"(, "iat": 1.0})")},
      {"padded payload", "bearer a." + Base64URL("{" + email + "}") + "==.sig"},
      {"claim of wrong type", TokenWithPayload("{" + email + R"(, "sub": 5})")},
      {"nested claim of wrong type", TokenWithPayload("{" + email + R"(, "account": {"valid": "yes"}})")},
      {"payload not JSON", TokenWithPayload("{" + email)},
      {"payload not an object", TokenWithPayload("[" + email.substr(0, 7) + "]")},
      {"empty payload", "bearer a..sig"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(NewIAMTokenInfo(c.token), IAMTokenInfo{});
  }
}

TEST(UnixTimeClaims, EpochIsNotTheZeroTime) {
  struct Case {
    const char* name;
    const char* payload;
    bool zero;
    std::int64_t seconds;
  };
  // An exp of 0 must give a time that is not zero. Only a missing exp gives kZeroUnixSeconds, the
  // value IsZero reports. A null exp is read as 0 rather than refused like a string.
  const Case cases[] = {
      {"exp 0 is the epoch", R"({"exp": 0})", false, 0},
      {"exp null counts as 0", R"({"exp": null})", false, 0},
      {"negative exp", R"({"exp": -5})", false, -5},
      {"absent exp is the zero time", R"({"email": "x"})", true, configuration::Time::kZeroUnixSeconds},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto info = NewIAMTokenInfo(TokenWithPayload(c.payload));
    EXPECT_EQ(info.Expiry.Time().IsZero(), c.zero);
    EXPECT_EQ(info.Expiry.Time().unixSeconds, c.seconds);
  }
}

}  // namespace
}  // namespace monitoring::sdk::session
