/*
 * Checks the sandbox's JWT signing and checking against a fixed clock, kNow. A token it signs is
 * accepted until its exp; forged, unsigned or badly formed tokens are refused with the matching
 * JwtProblem. It also round-trips the unpadded URL-safe Base64 used for the segments, and the
 * plain Base64 pair.
 */
#include "server/jwt.hpp"

#include <gtest/gtest.h>

#include "server/crypto_text.hpp"

namespace monitoring::sandbox {
namespace {

constexpr std::int64_t kNow = 1'700'000'000;

// Puts a new payload segment between the first and second dots, keeping the original header and
// the old signature.
std::string tamperPayload(const std::string& token, const nlohmann::json& claims) {
  auto first = token.find('.');
  auto second = token.find('.', first + 1);
  return token.substr(0, first + 1) + Base64UrlEncode(claims.dump()) + token.substr(second);
}

TEST(JwtTest, AcceptsItsOwnTokenUntilItExpires) {
  nlohmann::json claims = {{"iam_id", "u1"}, {"exp", kNow + 60}};
  std::string token = SignJwt(claims, "key");
  auto verified = VerifyJwt(token, "key", kNow);
  ASSERT_TRUE(verified.has_value()) << verified.error().message;
  EXPECT_EQ((*verified)["iam_id"], "u1");
  // exp is exclusive: at exactly kNow + 60 the token already counts as expired.
  EXPECT_EQ(VerifyJwt(token, "key", kNow + 60).error().problem, JwtProblem::kExpired);
}

// Signing faults give kBadSignature, including an "alg":"none" token with an empty signature. A
// wrong segment count, non-Base64 text, a missing exp or a fractional exp give kMalformed.
TEST(JwtTest, RefusesForgedAndBrokenTokens) {
  std::string good = SignJwt({{"iam_id", "u1"}, {"exp", kNow + 60}}, "key");
  std::string unsigned_token = Base64UrlEncode(R"({"alg":"none","typ":"JWT"})") + "." +
                               Base64UrlEncode(R"({"iam_id":"u1","exp":1800000000})") + ".";
  struct Case {
    const char* name;
    std::string token;
    JwtProblem problem;
  } cases[] = {
      {"signed with another key", SignJwt({{"exp", kNow + 60}}, "other"), JwtProblem::kBadSignature},
      {"payload changed after signing", tamperPayload(good, {{"iam_id", "admin"}, {"exp", kNow + 60}}),
       JwtProblem::kBadSignature},
      {"alg none", unsigned_token, JwtProblem::kBadSignature},
      {"two segments", good.substr(0, good.rfind('.')), JwtProblem::kMalformed},
      {"not base64", "!!.??.**", JwtProblem::kMalformed},
      {"no exp", SignJwt({{"iam_id", "u1"}}, "key"), JwtProblem::kMalformed},
      {"fractional exp", SignJwt({{"exp", kNow + 60.5}}, "key"), JwtProblem::kMalformed},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto verified = VerifyJwt(c.token, "key", kNow);
    ASSERT_FALSE(verified.has_value());
    EXPECT_EQ(verified.error().problem, c.problem);
  }
}

TEST(JwtTest, Base64UrlRoundTripsEveryLengthAndRefusesPadding) {
  std::string bytes;
  // bytes grows by one each round, so lengths 1 to 40 cover every remainder modulo 3 that Base64
  // handles differently.
  for (int i = 0; i < 40; ++i) {
    bytes += (char)(i * 37);
    auto decoded = Base64UrlDecode(Base64UrlEncode(bytes));
    ASSERT_TRUE(decoded.has_value());
    EXPECT_EQ(*decoded, bytes);
  }
  // The URL-safe decoder refuses "=" padding.
  EXPECT_FALSE(Base64UrlDecode("YQ==").has_value());
  EXPECT_EQ(Base64Decode(Base64Encode("qv:s3cret")), "qv:s3cret");
}

}  // namespace
}  // namespace monitoring::sandbox
