/*
 * Tests ParseJSON and ParseOrderedJSON: nesting limits, syntax error messages that give line and
 * column without quoting the input, and the firstValueOnly and keepNumberText options. They also
 * cover key order, the repair of bad UTF-8 and lone surrogates to U+FFFD, and that any other
 * rejection survives that repair. Most tables run both parsers on the same text, and the results
 * must agree.
 */
#include "text/json_parse.hpp"

#include <string>

#include <gtest/gtest.h>

#include "text/json_text.hpp"

namespace monitoring::text {
namespace {

// Nested(3) is "[[[]]]": three levels.
std::string Nested(std::size_t depth, char open = '[', char close = ']') {
  return std::string(depth, open) + std::string(depth, close);
}

// DeepObjects(2) is {"k":{"k":1}}: one object per level, holding the number at the bottom.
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
  // The expected message names 512 levels. Arrays one level short of the limit plus one object
  // reach it exactly, so an object counts as a level just as an array does. The unterminated
  // million brackets must fail on depth, not on the missing end. Ten thousand '[' inside a string
  // count for nothing.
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
  // The 42 characters stand in for a token, and each message is checked never to contain "SECRET".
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

// Without the option, text after the first value is an error.
TEST(ParseJSON, FirstValueOnlyIgnoresWhatFollows) {
  auto value = ParseJSON("{\"a\": 1} trailing garbage", {.firstValueOnly = true});
  ASSERT_TRUE(value) << value.error().message;
  EXPECT_EQ((*value)["a"], 1);
  EXPECT_FALSE(ParseJSON("{\"a\": 1} trailing garbage"));
}

TEST(ParseJSON, OrderedKeepsKeyOrder) {
  auto value = ParseOrderedJSON(R"({"b": 1, "a": 2})");
  ASSERT_TRUE(value);
  // The ordered parser keeps "b" first, as written. ToJSONText on a plain parse writes keys
  // alphabetically, as the expected text below shows.
  EXPECT_EQ(value->begin().key(), "b");
}

// A number the program does not interpret is written back digit for digit.
TEST(ParseJSON, KeptNumberTextIsWrittenBackAsRead) {
  // Each number would change if read as a plain number. The 30-digit integer fits no 64-bit type,
  // "1.50" would lose its trailing zero, and "1E3" its capital exponent. 9007199254740993 is one
  // more than 2^53, which a double cannot hold. "small" fits an ordinary integer and is not kept
  // as text.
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
  // Without keepNumberText, "1.50" becomes an ordinary floating-point number.
  EXPECT_TRUE((*plain)["fraction"].is_number_float()) << "without the option numbers stay numbers";
}

// Strings decode as Go decodes them: each invalid UTF-8 byte and each
// surrogate escape that is not half of a pair becomes U+FFFD. The rows are
// Go's own decoding cases and the "i_string" files of the JSON Test Suite
// that hold bad UTF-8 or lone surrogates.
TEST(ParseJSON, BadUTF8AndLoneSurrogatesDecodeAsReplacementCharacters) {
  // R is U+FFFD in UTF-8.
  const std::string R = "\xef\xbf\xbd";
  struct Case {
    const char* name;
    std::string text;
    std::string want;
  };
  const Case cases[] = {
      {"stray byte", "[\"hello\xffworld\"]", "hello" + R + "world"},
      {"two lead bytes", "[\"hello\xc2\xc2world\"]", "hello" + R + R + "world"},
      {"encoded surrogate", "[\"\xed\xa0\x80\"]", R + R + R},
      {"lone high surrogate escape", R"(["hello\ud800world"])", "hello" + R + "world"},
      {"halves apart", R"(["\uD834x\uDD1E"])", R + "x" + R},
      {"two highs, then a pair", R"(["\ud800\ud800\udc00"])", R + "\xf0\x90\x80\x80"},
      {"high before a plain escape", R"(["\uD800\u0041"])", R + "A"},
      {"a valid pair stays", R"(["\ud83d\ude00"])", "\xf0\x9f\x98\x80"},
      {"i_string_1st_surrogate_but_2nd_missing", R"(["\uDADA"])", R},
      {"i_string_1st_valid_surrogate_2nd_invalid", R"(["\uD888\u1234"])", R + "\xe1\x88\xb4"},
      {"i_string_incomplete_surrogate_and_escape_valid", R"(["\uD800\n"])", R + "\n"},
      {"i_string_incomplete_surrogates_escape_valid", R"(["\uD800\uD800\n"])", R + R + "\n"},
      {"i_string_invalid_lonely_surrogate", R"(["\ud800"])", R},
      {"i_string_invalid_surrogate", R"(["\ud800abc"])", R + "abc"},
      {"i_string_inverted_surrogates_U+1D11E", R"(["\uDd1e\uD834"])", R + R},
      {"i_string_lone_second_surrogate", R"(["\uDFAA"])", R},
      {"i_string_invalid_utf-8", "[\"\xff\"]", R},
      {"i_string_iso_latin_1", "[\"\xe9\"]", R},
      {"i_string_lone_utf8_continuation_byte", "[\"\x81\"]", R},
      {"i_string_not_in_unicode_range", "[\"\xf4\xbf\xbf\xbf\"]", R + R + R + R},
      {"i_string_overlong_sequence_2_bytes", "[\"\xc0\xaf\"]", R + R},
      {"i_string_overlong_sequence_6_bytes", "[\"\xfc\x83\xbf\xbf\xbf\xbf\"]", R + R + R + R + R + R},
      {"i_string_overlong_sequence_6_bytes_null", "[\"\xfc\x80\x80\x80\x80\x80\"]", R + R + R + R + R + R},
      {"i_string_truncated-utf-8", "[\"\xe0\xff\"]", R + R},
      {"i_string_UTF-8_invalid_sequence", "[\"\xe6\x97\xa5\xd1\x88\xfa\"]", "\xe6\x97\xa5\xd1\x88" + R},
      {"i_string_UTF8_surrogate_U+D800", "[\"\xed\xa0\x80\"]", R + R + R},
      {"cut before the quote", "[\"ab\xe2\x82\"]", "ab" + R + R},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto value = ParseJSON(c.text);
    ASSERT_TRUE(value) << value.error().message;
    EXPECT_EQ((*value)[0].get<std::string>(), c.want);
    auto ordered = ParseOrderedJSON(c.text);
    ASSERT_TRUE(ordered) << ordered.error().message;
    EXPECT_EQ((*ordered)[0].get<std::string>(), c.want);
  }

  // Keys are strings too, and the options keep working on a repaired text.
  auto keyed = ParseJSON("{\"a\xff\": 1.50, \"b\": \"\\udc00\"} tail", {.firstValueOnly = true, .keepNumberText = true});
  ASSERT_TRUE(keyed) << keyed.error().message;
  EXPECT_EQ(ToJSONText(*keyed), "{\"a" + R + "\":1.50,\"b\":\"" + R + "\"}");
}

// The repair touches nothing but string contents: what the reader refuses
// for any other reason stays refused (the "n_" files of the JSON Test Suite
// that hold bad bytes or bad escapes), and the error names the place in the
// text as it was read.
TEST(ParseJSON, EverythingElseTheReaderRefusesStaysRefused) {
  struct Case {
    const char* name;
    std::string text;
  };
  // Each of these is refused for a reason other than string contents. In the last case the 600
  // brackets exceed the depth limit, and a repaired byte before them does not change that.
  const Case cases[] = {
      {"n_array_invalid_utf8", "[\xff]"},
      {"n_structure_lone-invalid-utf-8", "\xe5"},
      {"n_number_invalid-utf-8-in-int", "[0\xe5]"},
      {"n_string_invalid_utf8_after_escape", "[\"\\\xe5\"]"},
      {"n_string_invalid-utf-8-in-escape", "[\"\\u\xe5\"]"},
      {"n_string_1_surrogate_then_escape", R"(["\uD800\"])"},
      {"n_string_1_surrogate_then_escape_u", R"(["\uD800\u"])"},
      {"n_string_1_surrogate_then_escape_u1", R"(["\uD800\u1"])"},
      {"n_string_1_surrogate_then_escape_u1x", R"(["\uD800\u1x"])"},
      {"n_string_incomplete_surrogate", R"(["\uD834\uDd"])"},
      {"n_string_incomplete_surrogate_escape_invalid", R"(["\uD800\uD800\x"])"},
      {"n_string_incomplete_escaped_character", R"(["\u00A"])"},
      {"n_string_unicode_CapitalU", R"("\UA66D")"},
      {"n_string_escape_x", R"(["\x00"])"},
      {"n_string_unescaped_ctrl_char", std::string("[\"a\0a\"]", 7)},
      {"n_string_single_doublequote", "\""},
      {"unterminated after a bad byte", "[\"\xff"},
      {"n_structure_open_array_object", "[{\"\xff\": 1"},
      {"too deep after a bad byte", "[\"\xff\"," + std::string(600, '[') + std::string(600, ']') + "]"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto value = ParseJSON(c.text);
    ASSERT_FALSE(value);
    EXPECT_EQ(value.error().kind, ErrorKind::Decode);
    EXPECT_FALSE(ParseOrderedJSON(c.text));
  }

  // Three bad bytes become nine: the column is still counted in what was read,
  // the same as for the same text with plain letters in their place.
  auto repaired = ParseJSON("{\"a\": \"\xff\xfe\xfd\",\n \"b\": \"\xc0\", tru}");
  auto plain = ParseJSON("{\"a\": \"xyz\",\n \"b\": \"x\", tru}");
  ASSERT_FALSE(repaired);
  ASSERT_FALSE(plain);
  EXPECT_EQ(repaired.error().message, plain.error().message);
  // Only the line is fixed here; the column is whatever both messages share.
  EXPECT_TRUE(plain.error().message.starts_with("parse error at line 2, column ")) << plain.error().message;
}

}  // namespace
}  // namespace monitoring::text
