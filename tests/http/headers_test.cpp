/*
 * Checks the header helpers: canonical spelling of names, case-insensitive lookup that keeps every
 * value, and status code texts.
 */
#include <gtest/gtest.h>

#include "http/http.hpp"

namespace monitoring::http {
namespace {

// The first letter and each letter after a dash become upper case, the rest lower; digits stay as
// they are, e.g. "x-1a" gives "X-1a", and a name with a space is returned unchanged.
TEST(CanonicalHeaderKey, CapitalisesEachDashSeparatedWord) {
  struct Case {
    const char* name;
    const char* in;
    const char* out;
  } cases[] = {
      {"lower", "content-type", "Content-Type"},
      {"upper", "X-REQUEST-ID", "X-Request-Id"},
      {"single", "accept", "Accept"},
      {"leading dash", "-foo", "-Foo"},
      {"digits", "x-1a", "X-1a"},
      {"invalid byte kept as is", "bad header", "bad header"},
      {"empty", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(CanonicalHeaderKey(c.in), c.out);
  }
}

TEST(HeaderMapLookup, IsCaseInsensitiveAndKeepsEveryValue) {
  HeaderMap headers;
  HeaderAdd(headers, "Set-Cookie", "a=1");
  HeaderAdd(headers, "Set-Cookie", "b=2");
  HeaderSet(headers, "content-type", "text/plain");
  EXPECT_EQ(HeaderGet(headers, "set-cookie"), "a=1");
  EXPECT_EQ(HeaderValues(headers, "SET-COOKIE"), (std::vector<std::string>{"a=1", "b=2"}));
  EXPECT_EQ(HeaderGet(headers, "Content-Type"), "text/plain");
  EXPECT_EQ(HeaderGet(headers, "Missing"), "");
  // HeaderSet replaces every value under the name, in any case, leaving only "c=3".
  HeaderSet(headers, "Set-Cookie", "c=3");
  EXPECT_EQ(HeaderValues(headers, "Set-Cookie"), (std::vector<std::string>{"c=3"}));
}

TEST(StatusText, KnownAndUnknownCodes) {
  EXPECT_EQ(StatusText(404), "Not Found");
  EXPECT_EQ(StatusText(500), "Internal Server Error");
  EXPECT_EQ(StatusText(429), "Too Many Requests");
  // A code with no known text, like 299, yields an empty string.
  EXPECT_EQ(StatusText(299), "");
}

}  // namespace
}  // namespace monitoring::http
