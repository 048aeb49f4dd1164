#include "text/json_parse.hpp"

#include <string>

#include <gtest/gtest.h>

#include "text/json_text.hpp"

namespace monitoring::text {
namespace {

std::string Nested(std::size_t depth, char open = '[', char close = ']') {
  return std::string(depth, open) + std::string(depth, close);
}

std::string DeepObjects(std::size_t depth) {
  std::string text;
  for (std::size_t i = 0; i < depth; ++i) text += "{\"k\":";
  return text + "1" + std::string(depth, '}');
}

TEST(ParseJSON, NestingIsBoundedAtEveryDepthWithoutExhaustingTheStack) {
  struct Case {
    const char* name;
    std::string text;
    bool ok;
  };
  const Case cases[] = {
      {"at the limit", Nested(kMaxJSONDepth), true},
      {"objects at the limit", std::string(kMaxJSONDepth - 1, '[') + "{}" + std::string(kMaxJSONDepth - 1, ']'), true},
      {"one level deeper", Nested(kMaxJSONDepth + 1), false},
      {"100,000 levels", Nested(100000), false},
      {"unterminated 1,000,000 levels", std::string(1000000, '['), false},
      {"deep objects", DeepObjects(100000), false},
      {"brackets inside strings do not count", "[\"" + std::string(10000, '[') + "\"]", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto value = ParseJSON(c.text);
    EXPECT_EQ(value.has_value(), c.ok) << (value ? "" : value.error().message);
    auto ordered = ParseOrderedJSON(c.text);
    EXPECT_EQ(ordered.has_value(), c.ok);
    if (!c.ok) {
      ASSERT_FALSE(value);
      EXPECT_EQ(value.error().kind, ErrorKind::Decode);
      EXPECT_TRUE(value.error().message.starts_with("nesting deeper than 512 levels at line 1, column "))
          << value.error().message;
    }
  }
  EXPECT_EQ(ParseJSON("[[\n[[", {.maxDepth = 3}).error().message, "nesting deeper than 3 levels at line 2, column 2");
}

// The text around a syntax error may be a token: the message says where and
// what was expected, never what was read.
TEST(ParseJSON, SyntaxErrorsNameLineAndColumnButNeverQuoteTheText) {
  const std::string secret = "eyJSECRETrefreshTOKENvalue0123456789abcdef";
  struct Case {
    const char* name;
    std::string text;
    std::string want;
  };
  const Case cases[] = {
      {"truncated inside a string", "{\n  \"IAMRefreshToken\": \"" + secret,
       "parse error at line 2, column 65: syntax error while parsing value - invalid string: missing closing quote"},
      {"invalid literal", "{\"a\": " + secret + "}",
       "parse error at line 1, column 7: syntax error while parsing value - invalid literal"},
      {"control character in a string", "[\"" + secret + "\n\"]",
       "parse error at line 2, column 0: syntax error while parsing value - invalid string: control character "
       "U+000A (LF) must be escaped to \\u000A or \\n"},
      {"missing brace", "{\"a\": \"" + secret + "\"",
       "parse error at line 1, column 51: syntax error while parsing object - unexpected end of input; expected '}'"},
      {"trailing text", "{} \"" + secret + "\"",
       "parse error at line 1, column 47: syntax error while parsing value - unexpected string literal; expected end "
       "of input"},
      {"empty", "",
       "parse error at line 1, column 1: syntax error while parsing value - unexpected end of input; expected '[', '{', "
       "or a literal"},
      {"number overflow", "[1e999]", "parse error at line 1, column 6: number overflow parsing"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto value = ParseJSON(c.text);
    ASSERT_FALSE(value);
    EXPECT_EQ(value.error().message, c.want);
    EXPECT_EQ(value.error().message.find("SECRET"), std::string::npos);
    EXPECT_EQ(value.error().kind, ErrorKind::Decode);
  }
}

TEST(ParseJSON, FirstValueOnlyIgnoresWhatFollows) {
  auto value = ParseJSON("{\"a\": 1} trailing garbage", {.firstValueOnly = true});
  ASSERT_TRUE(value) << value.error().message;
  EXPECT_EQ((*value)["a"], 1);
  EXPECT_FALSE(ParseJSON("{\"a\": 1} trailing garbage"));
}

TEST(ParseJSON, OrderedKeepsKeyOrder) {
  auto value = ParseOrderedJSON(R"({"b": 1, "a": 2})");
  ASSERT_TRUE(value);
  EXPECT_EQ(value->begin().key(), "b");
}

// A number the program does not interpret is written back digit for digit.
TEST(ParseJSON, KeptNumberTextIsWrittenBackAsRead) {
  const std::string text =
      R"({"big": 123456789012345678901234567890, "fraction": 1.50, "exp": 1E3, "neg": -0.000000001, )"
      R"("over53": 9007199254740993, "u64": 18446744073709551615, "i64": -9223372036854775808, "small": 7})";
  auto value = ParseJSON(text, {.keepNumberText = true});
  ASSERT_TRUE(value) << value.error().message;
  EXPECT_TRUE(IsNumberText((*value)["big"]));
  EXPECT_FALSE(IsNumberText((*value)["small"]));
  EXPECT_EQ(ToJSONText(*value),
            R"({"big":123456789012345678901234567890,"exp":1E3,"fraction":1.50,"i64":-9223372036854775808,)"
            R"("neg":-0.000000001,"over53":9007199254740993,"small":7,"u64":18446744073709551615})");

  auto plain = ParseJSON(text);
  ASSERT_TRUE(plain);
  EXPECT_TRUE((*plain)["fraction"].is_number_float()) << "without the option numbers stay numbers";
}

}  // namespace
}  // namespace monitoring::text
