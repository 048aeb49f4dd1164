/*
 * Checks that DecodeToken sets HasRefreshToken when the refresh_token key holds a string, the
 * empty string included, and clears it when the key is missing or null.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "sdk/authentication/iam/iam.hpp"

namespace monitoring::sdk::authentication::iam {
namespace {

TEST(DecodeToken, TellsAnAbsentRefreshTokenFromAnEmptyOne) {
  struct Case {
    const char* name;
    const char* body;
    bool has;
  } cases[] = {
      {"absent", R"({"access_token":"a"})", false},
      {"null", R"({"access_token":"a","refresh_token":null})", false},
      {"empty", R"({"access_token":"a","refresh_token":""})", true},
      {"given", R"({"access_token":"a","refresh_token":"r"})", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto token = DecodeToken(nlohmann::json::parse(c.body));
    ASSERT_TRUE(token) << token.error().message;
    EXPECT_EQ(token->HasRefreshToken, c.has);
  }
}

}  // namespace
}  // namespace monitoring::sdk::authentication::iam
