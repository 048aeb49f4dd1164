/*
 * Runs each input through PathEscape and QueryEscape and checks that QueryUnescape gives it back,
 * then compares lenient and strict unescaping on malformed escapes, then pins the ordering of
 * EncodeQuery.
 */
#include "text/url_escape.hpp"

#include <gtest/gtest.h>

namespace monitoring::text {
namespace {

// The path form keeps ':' and "$&+=@" as they are, while the query form escapes them; both escape
// '/', '?', '#', '%', DEL and every UTF-8 byte in uppercase hex, and a space becomes %20 in a path
// but '+' in a query.
TEST(UrlEscape, PathSegmentAndFormEscaping) {
  struct Case {
    const char* input;
    const char* path;
    const char* query;
  } cases[] = {
      {"a-Z_0.~", "a-Z_0.~", "a-Z_0.~"},
      {"a b", "a%20b", "a+b"},
      {"crn:v1/x?y#z", "crn:v1%2Fx%3Fy%23z", "crn%3Av1%2Fx%3Fy%23z"},
      {"$&+=@", "$&+=@", "%24%26%2B%3D%40"},
      {"%\xc3\xa9\x7f", "%25%C3%A9%7F", "%25%C3%A9%7F"},
      {"", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input);
    EXPECT_EQ(PathEscape(c.input), c.path);
    EXPECT_EQ(QueryEscape(c.input), c.query);
    EXPECT_EQ(QueryUnescape(QueryEscape(c.input)), c.input);
  }
}

// A '%' without two hex digits after it stays literal in the lenient result, while the strict form
// then has no value; lowercase hex such as %2f is accepted by both.
TEST(UrlEscape, LenientUnescapeKeepsABadEscapeWhereTheStrictOneRefuses) {
  struct Case {
    const char* input;
    const char* lenient;
    bool strictOk;
  } cases[] = {
      {"a+b%2Fc%2f", "a b/c/", true},
      {"100%", "100%", false},
      {"%4", "%4", false},
      {"%zz1", "%zz1", false},
      {"%41%", "A%", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input);
    EXPECT_EQ(QueryUnescape(c.input), c.lenient);
    const auto strict = QueryUnescapeStrict(c.input);
    // ASSERT ends the case here, so *strict below is read only when it holds a value.
    ASSERT_EQ(strict.has_value(), c.strictOk);
    if (c.strictOk) {
      EXPECT_EQ(*strict, c.lenient);
    }
  }
}

// Keys come out sorted ("a b" before "b"), a key with no values writes nothing, and a repeated key
// keeps its values in the given order (2, then 1).
TEST(UrlEscape, EncodeQuerySortsKeysAndKeepsEachKeysValuesInOrder) {
  EXPECT_EQ(EncodeQuery({{"b", {"2", "1"}}, {"a b", {"x&y"}}, {"c", {}}}), "a+b=x%26y&b=2&b=1");
  EXPECT_EQ(EncodeQuery({}), "");
}

}  // namespace
}  // namespace monitoring::text
