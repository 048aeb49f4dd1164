/*
 * Tests CheckRenewal, which decides whether a token service answer can be used to log in at the
 * time given. A usable answer needs a three-part JSON web token whose header and claims decode and
 * whose numeric exp is not past. Its token type must be empty or Bearer in any case. Its refresh
 * token must be absent, or non-empty without control characters. Every refusal comes back as a
 * Decode error whose message names the reason after a fixed prefix.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "sdk/session/renewal.hpp"
#include "sdk/session/token_support.hpp"

namespace monitoring::sdk::session {
namespace {

// good expires at kNow + 3600, and the expired row's exp is one second before kNow.
constexpr std::int64_t kNow = 1'800'000'000;

using authentication::iam::Token;
using testing::Base64URL;

std::string jwt(const std::string& claims) {
  return Base64URL(R"({"alg":"HS256","typ":"JWT"})") + "." + Base64URL(claims) + ".c2ln";
}

TEST(CheckRenewal, AcceptsOnlyAnswersThatCanLogIn) {
  const std::string good = jwt(R"({"exp":1800003600,"iam_id":"u"})");
  const std::string header = Base64URL(R"({"alg":"HS256","typ":"JWT"})");
  struct Case {
    const char* name;
    Token token;
    const char* fault;  // nullptr: accepted
  };
  // A missing refresh token (nullopt) clears HasRefreshToken and is accepted, while an empty one
  // that is present is refused.
  auto make = [&](std::string access, std::string type, std::optional<std::string> refresh) {
    Token t;
    t.AccessToken = std::move(access);
    t.TokenType = std::move(type);
    t.HasRefreshToken = refresh.has_value();
    t.RefreshToken = refresh.value_or("");
    return t;
  };
  const Case cases[] = {
      {"complete answer", make(good, "Bearer", "rt-2"), nullptr},
      {"token type in any case", make(good, "bEARER", "rt-2"), nullptr},
      {"no token type", make(good, "", "rt-2"), nullptr},
      {"refresh token not rotated", make(good, "Bearer", std::nullopt), nullptr},
      {"no access token", make("", "Bearer", "rt"), "it holds no access_token"},
      {"not a JWT", make("new-at", "Bearer", "rt"), "its access_token is not a JSON web token of three parts"},
      {"line break in the token", make(good + "\r\nX-Injected: 1", "Bearer", "rt"),
       "its access_token holds a character outside the token alphabet"},
      {"blank in the token", make("a b.c.d", "Bearer", "rt"),
       "its access_token holds a character outside the token alphabet"},
      {"four parts", make(good + ".d", "Bearer", "rt"), "its access_token is not a JSON web token of three parts"},
      {"claims not base64", make(header + ".b.c", "Bearer", "rt"), "the claims of its access_token do not decode"},
      {"claims not JSON", make(header + "." + Base64URL("not json") + ".c", "Bearer", "rt"),
       "the claims of its access_token do not decode"},
      // The next run could not read when it expires, and would renew at every start.
      {"header not JSON", make(Base64URL("nope") + "." + Base64URL(R"({"exp":1800003600})") + ".c", "Bearer", "rt"),
       "the header of its access_token does not decode"},
      {"no exp", make(jwt(R"({"iam_id":"u"})"), "Bearer", "rt"), "its access_token has no expiry"},
      {"exp as text", make(jwt(R"({"exp":"1800003600"})"), "Bearer", "rt"), "its access_token has no expiry"},
      {"expired", make(jwt(R"({"exp":1799999999})"), "Bearer", "rt"), "its access_token has already expired"},
      {"other token type", make(good, "MAC", "rt"), "its token_type is not Bearer"},
      {"empty refresh token", make(good, "Bearer", ""), "its refresh_token is empty"},
      {"refresh token with a line break", make(good, "Bearer", "rt\nx"),
       "its refresh_token holds a control character"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto checked = CheckRenewal(c.token, kNow);
    if (c.fault == nullptr) {
      // The message after << is only built when the expectation fails, so error() is never read
      // from a successful result.
      EXPECT_TRUE(checked) << checked.error().message;
      continue;
    }
    // ASSERT leaves the test on an unexpected success, before error() is read.
    ASSERT_FALSE(checked);
    EXPECT_EQ(checked.error().message, std::string("the token service's answer is not usable: ") + c.fault);
    EXPECT_EQ(checked.error().kind, ErrorKind::Decode);
  }
}

}  // namespace
}  // namespace monitoring::sdk::session
