/*
 * Checks what Build makes of a request without sending it: the URL with query values merged, the
 * method, the body for each kind of value, form encoding and header names. Each test chains the
 * request's setters and reads the built url, method, body and headers.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "sdk/rest/request.hpp"

namespace monitoring::sdk::rest {
namespace {

TEST(RequestBuild, QueryValuesMergeIntoTheUrlsQueryWithKeysSorted) {
  struct Case {
    const char* name;
    std::string url;
    std::vector<std::pair<std::string, std::string>> query;
    std::string want;
  };
  // Added values go after the URL's own for the same key and all keys are sorted, the fragment
  // stays last, and with no added values the URL keeps its order; escaping turns a space into +
  // and turns & and = into %26 and %3D.
  const Case cases[] = {
      {"existing key gets the new value after its own", "http://h/p?a=1",
       {{"b", "2"}, {"a", "3"}}, "http://h/p?a=1&a=3&b=2"},
      {"values are escaped", "http://h/p", {{"q", "a b&c=d"}}, "http://h/p?q=a+b%26c%3Dd"},
      {"fragment stays at the end", "http://h/p?z=1#frag", {{"y", "2"}}, "http://h/p?y=2&z=1#frag"},
      {"no query values leaves the url as given", "http://h/p?b=1&a=2", {}, "http://h/p?b=1&a=2"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto request = GetRequest(c.url);
    for (const auto& [k, v] : c.query) request.Query(k, v);
    auto built = request.Build();
    ASSERT_TRUE(built) << built.error().message;
    EXPECT_EQ(built->url, c.want);
    EXPECT_EQ(built->method, "GET");
    EXPECT_FALSE(built->body.has_value());
  }
}

TEST(RequestBuild, UnparsableUrlWithQueryFails) {
  // A control byte in the URL fails the build once query values must be merged into it.
  auto built = GetRequest("http://h/p\x01").Query("a", "1").Build();
  ASSERT_FALSE(built);
  EXPECT_NE(built.error().message.find("invalid control character"), std::string::npos);
}

TEST(RequestBuild, BodiesByKind) {
  struct Case {
    const char* name;
    BodyValue body;
    std::optional<std::string> want;
  };
  auto stream = std::make_shared<std::istringstream>("streamed bytes");
  const Case cases[] = {
      {"nothing", std::monostate{}, std::nullopt},
      {"text as it is", std::string("plain <text>"), std::string("plain <text>")},
      {"stream read whole", stream, std::string("streamed bytes")},
      {"value as compact JSON", nlohmann::json{{"b", 1}, {"a", "x<y"}}, std::string(R"({"a":"x\u003cy","b":1})")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto built = PostRequest("http://h/").Body(c.body).Build();
    ASSERT_TRUE(built) << built.error().message;
    EXPECT_EQ(built->body, c.want);
  }
}

TEST(RequestBuild, FormValuesAreEncodedSortedAndSetTheFormContentType) {
  // Form fields override both the earlier content type and the text body: the body becomes the
  // sorted, encoded fields.
  auto built = PostRequest("http://h/")
                   .Set("content-type", "application/json")
                   .Field("z", "last")
                   .Field("a", "1")
                   .Field("a", "x y")
                   .Body(std::string("ignored"))
                   .Build();
  ASSERT_TRUE(built);
  EXPECT_EQ(built->body, "a=1&a=x+y&z=last");
  EXPECT_EQ(built->headers.at("Content-Type"), std::vector<std::string>{"application/x-www-form-urlencoded"});
}

TEST(RequestBuild, HeadersUseCanonicalNamesAddAppendsSetReplaces) {
  // Header names are made canonical, so x-trace-id and X-TRACE-ID share X-Trace-Id; Add appends a
  // value, while Set replaces all of them.
  auto built = NewRequest("http://h/").Add("x-trace-id", "1").Add("X-TRACE-ID", "2").Set("accept", "a/b").Build();
  ASSERT_TRUE(built);
  EXPECT_EQ(built->method, "GET");  // an empty method means GET
  EXPECT_EQ(built->headers.at("X-Trace-Id"), (std::vector<std::string>{"1", "2"}));
  EXPECT_EQ(built->headers.at("Accept"), std::vector<std::string>{"a/b"});
}

}  // namespace
}  // namespace monitoring::sdk::rest
