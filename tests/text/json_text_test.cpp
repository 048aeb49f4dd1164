/*
 * Checks the text that FormatJSONNumber and ToJSONText produce: shortest round-trip numbers that
 * switch between plain and exponent form at fixed bounds, string escaping driven by
 * JsonTextOptions flags, replacement of malformed UTF-8, exact integers, member order by container
 * type, and the indented layout. A test that needs an option sets only that flag on a default
 * JsonTextOptions. The defaults are therefore checked as well: HTML escaping on, DEL/C1 and
 * bidirectional escaping off, no indent and no trailing newline.
 */
#include "text/json_text.hpp"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

namespace monitoring::text {
namespace {

using nlohmann::json;
using nlohmann::ordered_json;

// Plain notation covers magnitudes from 1e-6 up to 1e20. Below and from 1e21 on, exponent form is
// used with its sign always written and no zero padding, so 1e-7 gives "1e-7" and 1e21 gives
// "1e+21". Negative zero keeps its sign and NaN is written as null.
TEST(FormatJSONNumber, WritesShortestTextWithGoExponentRules) {
  struct Case {
    const char* name;
    double value;
    const char* want;
  };
  // 0.1 + 0.2 is not the double nearest 0.3, so the shortest text that reads back to it needs 17
  // significant digits.
  const Case cases[] = {
      {"integral double", 100.0, "100"},
      {"fraction", 1.5, "1.5"},
      {"shortest round trip", 0.1, "0.1"},
      {"sum not representable", 0.1 + 0.2, "0.30000000000000004"},
      {"negative zero", -0.0, "-0"},
      {"zero", 0.0, "0"},
      {"smallest plain", 0.000001, "0.000001"},
      {"below plain range", 1e-7, "1e-7"},
      {"small with digits", 1.2e-7, "1.2e-7"},
      {"three-digit negative exponent", 1e-100, "1e-100"},
      {"largest plain", 1e20, "100000000000000000000"},
      {"first exponent form", 1e21, "1e+21"},
      {"big with digits", -1.5e300, "-1.5e+300"},
      {"max double", std::numeric_limits<double>::max(), "1.7976931348623157e+308"},
      {"denormal", 5e-324, "5e-324"},
      {"plain with many digits", 123456789.125, "123456789.125"},
      {"not a number", std::nan(""), "null"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(FormatJSONNumber(c.value), c.want);
  }
}

TEST(ToJSONText, EscapesStringsLikeGo) {
  struct Case {
    const char* name;
    std::string input;
    bool escapeHTML;
    const char* want;
  };
  // The control-character case builds its std::string with an explicit length of 3, because
  // construction from a C string would stop at the embedded NUL.
  const Case cases[] = {
      {"html characters escaped", "<a&b>", true, R"("\u003ca\u0026b\u003e")"},
      {"html characters kept when asked", "<a&b>", false, R"("<a&b>")"},
      {"quote and backslash", "say \"hi\" \\", true, R"("say \"hi\" \\")"},
      {"short control escapes", "\b\f\n\r\t", true, R"("\b\f\n\r\t")"},
      {"other controls as unicode escapes", std::string("\x01\x1f\0", 3), true, R"("\u0001\u001f\u0000")"},
      {"delete kept", "\x7f", true, "\"\x7f\""},
      {"multibyte kept", "caf\xc3\xa9 \xe6\x97\xa5 \xf0\x9f\x98\x80", true, "\"caf\xc3\xa9 \xe6\x97\xa5 \xf0\x9f\x98\x80\""},
      {"line and paragraph separators", "a\xe2\x80\xa8" "b\xe2\x80\xa9", false, R"("a\u2028b\u2029")"},
      {"invalid byte", "a\xff" "b", true, R"("a\ufffdb")"},
      {"truncated sequence", "\xe6\x97", true, R"("\ufffd\ufffd")"},
      {"surrogate half", "\xed\xa0\x80", true, R"("\ufffd\ufffd\ufffd")"},
      {"overlong slash", "\xc0\xaf", true, R"("\ufffd\ufffd")"},
      {"past last code point", "\xf4\x90\x80\x80", true, R"("\ufffd\ufffd\ufffd\ufffd")"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    JsonTextOptions options;
    options.escapeHTML = c.escapeHTML;
    EXPECT_EQ(ToJSONText(json(c.input), options), c.want);
  }
}

TEST(ToJSONText, EscapesDELAndC1OnlyWhenAsked) {
  JsonTextOptions terminal;
  terminal.escapeDELAndC1 = true;
  // DEL, CSI (U+009B), NEL (U+0085) and U+009F; U+00A0 is the first code point kept.
  const std::string text = "a\x7f\xc2\x9b" "2J\xc2\x85\xc2\x9f\xc2\xa0";
  // The raw literal closes before the U+00A0 bytes, so they stay raw in the expected text.
  EXPECT_EQ(ToJSONText(json(text), terminal), R"("a\u007f\u009b2J\u0085\u009f)" "\xc2\xa0\"");
  EXPECT_EQ(ToJSONText(json{{text, 1}}, terminal), R"({"a\u007f\u009b2J\u0085\u009f)" "\xc2\xa0\":1}");
  EXPECT_EQ(ToJSONText(json(text)), "\"" + text + "\"");
}

TEST(ToJSONText, EscapesBidirectionalControlsOnlyWhenAsked) {
  JsonTextOptions terminal;
  terminal.escapeBidi = true;
  // U+202A..U+202E and U+2066..U+2069 become escapes; their neighbours
  // U+2029 (escaped anyway), U+202F and U+2065, U+206A stay as they are.
  const std::string text = "\xe2\x80\xaa\xe2\x80\xae" "exe.txt\xe2\x81\xa6\xe2\x81\xa9\xe2\x80\xaf\xe2\x81\xa5\xe2\x81\xaa";
  const std::string want = R"("\u202a\u202eexe.txt\u2066\u2069)" "\xe2\x80\xaf\xe2\x81\xa5\xe2\x81\xaa\"";
  EXPECT_EQ(ToJSONText(json(text), terminal), want);
  // Object keys take the same escaping as string values.
  EXPECT_EQ(ToJSONText(json{{text, 1}}, terminal), "{" + want + ":1}");
  // The same string to a JSON reader.
  EXPECT_EQ(json::parse(want).get<std::string>(), text);
  EXPECT_EQ(ToJSONText(json(text)), "\"" + text + "\"");
}

TEST(ToJSONText, EscapesObjectKeysToo) {
  EXPECT_EQ(ToJSONText(json{{"<k>", 1}}), R"({"\u003ck\u003e":1})");
  EXPECT_EQ(ToJSONText(json{{"k\xff", 1}}), R"({"k\ufffd":1})");
}

// The extremes of int64 and uint64 come out digit for digit. The uint64 maximum cannot be held
// exactly in a double, so a detour through double would change its last digits.
TEST(ToJSONText, WritesIntegersExactly) {
  const json doc = {std::numeric_limits<std::int64_t>::min(), std::numeric_limits<std::uint64_t>::max(), 0, -1};
  EXPECT_EQ(ToJSONText(doc), "[-9223372036854775808,18446744073709551615,0,-1]");
}

// Keys of a plain json are compared bytewise, so "Alpha" (0x41 first) sorts before "alpha" (0x61
// first). The key whose first byte is above 0x7f sorts last. ordered_json keeps insertion order
// instead.
TEST(ToJSONText, OrderedKeepsFieldOrderAndPlainSortsByBytes) {
  ordered_json record;
  record["zeta"] = 1;
  record["Alpha"] = 2;
  record["\xc3\xa9"] = 3;
  record["alpha"] = 4;
  EXPECT_EQ(ToJSONText(record), "{\"zeta\":1,\"Alpha\":2,\"\xc3\xa9\":3,\"alpha\":4}");
  const json map(record);
  EXPECT_EQ(ToJSONText(map), "{\"Alpha\":2,\"alpha\":4,\"zeta\":1,\"\xc3\xa9\":3}");
}

// Indented form uses two spaces per level and ": " after keys. Empty arrays and objects stay "[]"
// and "{}" on one line.
TEST(ToJSONText, IndentsLikeMarshalIndent) {
  ordered_json doc;
  doc["name"] = "x";
  doc["empty_list"] = ordered_json::array();
  doc["empty_map"] = ordered_json::object();
  doc["nested"] = ordered_json::array({1, ordered_json{{"a", nullptr}, {"b", ordered_json::array({true})}}});
  const char* want =
      "{\n"
      "  \"name\": \"x\",\n"
      "  \"empty_list\": [],\n"
      "  \"empty_map\": {},\n"
      "  \"nested\": [\n"
      "    1,\n"
      "    {\n"
      "      \"a\": null,\n"
      "      \"b\": [\n"
      "        true\n"
      "      ]\n"
      "    }\n"
      "  ]\n"
      "}";
  JsonTextOptions indented;
  indented.indent = true;
  EXPECT_EQ(ToJSONText(doc, indented), want);

  // trailingNewline adds exactly one "\n" after the indented text. The last call uses default
  // options and stays compact.
  indented.trailingNewline = true;
  EXPECT_EQ(ToJSONText(doc, indented), std::string(want) + "\n");
  EXPECT_EQ(ToJSONText(doc), R"({"name":"x","empty_list":[],"empty_map":{},"nested":[1,{"a":null,"b":[true]}]})");
}

TEST(ToJSONText, WritesScalarsAtTopLevel) {
  struct Case {
    const char* name;
    json value;
    const char* want;
  };
  const Case cases[] = {
      {"null", nullptr, "null"},
      {"empty array", json::array(), "[]"},
      {"empty object indented stays closed", json::object(), "{}"},
      {"false", false, "false"},
      {"float in array", json::array({2.5, 1e21}), "[2.5,1e+21]"},
  };
  JsonTextOptions indented;
  indented.indent = true;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ToJSONText(c.value), c.want);
  }
  // An empty object stays "{}" even with indent on.
  EXPECT_EQ(ToJSONText(json::object(), indented), "{}");
}

}  // namespace
}  // namespace monitoring::text
