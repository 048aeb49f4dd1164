/*
 * Tests two things: stripping the token type from a stored token, and deciding whether a JSON web
 * token expires within ten minutes. The tokens are built here with a base64url encoder that can
 * add padding, so padded segments, a foreign alphabet and broken pieces can all be fed to
 * IsTokenExpired. Most rows pass the fixed kNow, so the outcome does not depend on the clock. One
 * test calls it without a time, against the system clock.
 */
#include "sdk/session/expiry.hpp"

#include <chrono>

#include <gtest/gtest.h>

namespace monitoring::sdk::session {
namespace {

// Encodes each group of three bytes as four characters. One or two bytes left over give two or
// three characters, followed by 3 - rest '=' characters when pad is set. For example, four bytes
// give four characters plus two, then "==" when padded.
std::string Base64Url(std::string_view bytes, bool pad) {
  static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
  std::string out;
  std::size_t i = 0;
  // Stopping at i + 2 < size takes only whole groups and leaves the remainder for the tail below.
  for (; i + 2 < bytes.size(); i += 3) {
    const unsigned v = (static_cast<unsigned char>(bytes[i]) << 16) | (static_cast<unsigned char>(bytes[i + 1]) << 8) |
                       static_cast<unsigned char>(bytes[i + 2]);
    for (int shift = 18; shift >= 0; shift -= 6) out += kAlphabet[(v >> shift) & 63];
  }
  const std::size_t rest = bytes.size() - i;
  if (rest > 0) {
    // Missing bytes count as zero, so the last character carries zero low bits.
    unsigned v = static_cast<unsigned char>(bytes[i]) << 16;
    if (rest == 2) v |= static_cast<unsigned char>(bytes[i + 1]) << 8;
    out += kAlphabet[(v >> 18) & 63];
    out += kAlphabet[(v >> 12) & 63];
    if (rest == 2) out += kAlphabet[(v >> 6) & 63];
    if (pad) out.append(3 - rest, '=');
  }
  return out;
}

constexpr std::int64_t kNow = 1'700'000'000;
const std::string kHeader = R"({"alg":"RS256","typ":"JWT"})";

std::string Jwt(const std::string& claims, bool pad = false, const std::string& signature = "c2ln") {
  return Base64Url(kHeader, pad) + "." + Base64Url(claims, pad) + "." + signature;
}

std::string ExpClaims(std::int64_t exp) { return R"({"iam_id":"IBMid-1","exp":)" + std::to_string(exp) + "}"; }

// The word is matched in any case, but only when a blank follows it. Everything after the last
// match is kept, line breaks included.
TEST(TrimBearer, RemovesTheTokenTypeCaseInsensitively) {
  struct Case {
    const char* name;
    const char* input;
    const char* want;
  };
  const Case cases[] = {
      {"type and token", "Bearer abc.def.ghi", "abc.def.ghi"},
      {"lower case", "bearer xyz", "xyz"},
      {"no type", "abc.def.ghi", "abc.def.ghi"},
      {"word without blank kept", "Bearerabc", "Bearerabc"},
      {"capitals after other text, last occurrence wins", "xx BEARER y bearer z", "z"},
      {"only the type", "Bearer ", ""},
      {"empty", "", ""},
      {"each line on its own", "a bearer b\nc", "b\nc"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(TrimBearer(c.input), c.want);
  }
}

// Expired means exp lies less than 600 seconds after now: kNow + 599 is expired, kNow + 600 is
// not. A fractional exp is cut, so kNow + 600.9 counts as kNow + 600, and 1.8e9 is read as
// 1,800,000,000. A missing, zero, null or text exp counts as expired, and the signature is never
// checked.
TEST(IsTokenExpired, DecidesByExpiryWithTenMinuteMargin) {
  struct Case {
    const char* name;
    std::string token;
    bool expired;
  };
  const std::string valid = Jwt(ExpClaims(kNow + 3600));
  const Case cases[] = {
      {"an hour ahead", valid, false},
      {"with token type", "Bearer " + valid, false},
      {"599 seconds ahead", Jwt(ExpClaims(kNow + 599)), true},
      {"600 seconds ahead", Jwt(ExpClaims(kNow + 600)), false},
      {"601 seconds ahead", "bearer " + Jwt(ExpClaims(kNow + 601)), false},
      {"already past", Jwt(ExpClaims(kNow - 10)), true},
      {"fraction truncated", Jwt(R"({"exp":)" + std::to_string(kNow + 600) + ".9}"), false},
      {"exponent form read as number", Jwt(R"({"exp":1.8e9})"), false},
      {"no exp", Jwt(R"({"iam_id":"x"})"), true},
      {"exp zero", Jwt(R"({"exp":0})"), true},
      {"exp as text", Jwt(R"({"exp":")" + std::to_string(kNow + 3600) + "\"}"), true},
      {"exp null", Jwt(R"({"exp":null})"), true},
      {"padded segments accepted", Jwt(R"({"exp":)" + std::to_string(kNow + 3600) + R"(,"a":"b"})", true), false},
      {"garbage signature ignored", Jwt(ExpClaims(kNow + 3600), false, "!!not base64!!"), false},
      {"not three parts", "abc", true},
      {"two parts", Base64Url(kHeader, false) + "." + Base64Url(ExpClaims(kNow + 3600), false), true},
      {"four parts", valid + ".x", true},
      {"empty", "", true},
      {"header not JSON", Base64Url("nope", false) + "." + Base64Url(ExpClaims(kNow + 3600), false) + ".s", true},
      {"header not an object", Base64Url("[1]", false) + "." + Base64Url(ExpClaims(kNow + 3600), false) + ".s", true},
      {"claims not JSON", Base64Url(kHeader, false) + "." + Base64Url("{\"exp\":", false) + ".s", true},
      {"claims with bad base64", Base64Url(kHeader, false) + ".e$$.s", true},
      {"standard alphabet rejected", Base64Url(kHeader, false) + ".ab+/.s", true},
  };
  // The padded row's claims are 26 bytes, two over a multiple of three, so one '=' ends that
  // segment. The 27-byte header needs no padding, so this check shows the claims segment really
  // carries it.
  ASSERT_NE(cases[12].token.find("=."), std::string::npos) << "the padded case must carry padding";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(IsTokenExpired(c.token, kNow), c.expired);
  }
}

TEST(IsTokenExpired, UsesTheCurrentTime) {
  const auto now = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
  EXPECT_FALSE(IsTokenExpired("Bearer " + Jwt(ExpClaims(now + 3600))));
  // 300 seconds ahead falls inside the ten-minute margin, so this token already counts as expired.
  EXPECT_TRUE(IsTokenExpired("Bearer " + Jwt(ExpClaims(now + 300))));
}

}  // namespace
}  // namespace monitoring::sdk::session
