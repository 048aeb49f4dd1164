/*
 * Checks that Format fills verbs the way Go's fmt package does. This covers text, numbers, bools,
 * floats, type names, nil and named types, and Go's error forms for missing values, extra values,
 * wrong verbs and a dangling percent. Quote is checked against the escaping of Go's strconv.Quote.
 */
#include "text/go_format.hpp"

#include <gtest/gtest.h>

namespace monitoring::text {
namespace {

TEST(Format, FillsVerbsLikeGo) {
  struct Case {
    const char* name;
    std::string got;
    const char* want;
  };
  // Each Format call runs while the table is built, so the loop below only compares. In "50%
  // done", "% d" is read as a space flag and the verb d. With no value it becomes "%!d(MISSING)",
  // and "one" is left over. In the two width and precision cases, a number over one million
  // consumes the rest of the format, which yields "%!(NOVERB)", and both values then show as
  // EXTRA.
  const Case cases[] = {
      {"text and number", Format("%s has %d items", "list", 3), "list has 3 items"},
      {"percent sign", Format("%d%%", 50), "50%"},
      {"no verbs, no values", Format("50% done"), "50%!d(MISSING)one"},
      {"value forms of %v", Format("%v %v %v %v", true, -7, "t", 2.5), "true -7 t 2.5"},
      {"unsigned", Format("%d", 18446744073709551615ull), "18446744073709551615"},
      {"float %v integral", Format("%v", 100.0), "100"},
      {"float %v large uses exponent", Format("%v", 1e6), "1e+06"},
      {"float %v small uses exponent", Format("%v", 0.00001), "1e-05"},
      {"float %v just plain", Format("%v", 123456.0), "123456"},
      {"float %v negative zero", Format("%v", -0.0), "-0"},
      {"type names", Format("%T %T %T %T", "a", 1, true, 1.5), "string int bool float64"},
      {"custom type name", Format("%T", FmtArg::Typed("boom", "*errors.errorString")), "*errors.errorString"},
      {"error as text", Format("%v", FmtArg::Typed("boom", "*errors.errorString")), "boom"},
      {"nil", Format("%v|%T|%d", FmtArg(), FmtArg(), FmtArg()), "<nil>|<nil>|%!d(<nil>)"},
      {"missing value", Format("%s and %d", "one"), "one and %!d(MISSING)"},
      {"extra values", Format("x", 1, "two", FmtArg()), "x%!(EXTRA int=1, string=two, <nil>)"},
      {"wrong verb for text", Format("%d", "abc"), "%!d(string=abc)"},
      {"wrong verb for number", Format("%s", 5), "%!s(int=5)"},
      {"wrong verb for bool", Format("%d", true), "%!d(bool=true)"},
      {"unknown verb", Format("%z", 1), "%!z(int=1)"},
      {"trailing percent", Format("100%"), "100%!(NOVERB)"},
      {"width past a million takes the rest", Format("[%12345678901d] %s", 5, "x"), "[%!(NOVERB)%!(EXTRA int=5, string=x)"},
      {"precision past a million takes the rest", Format("%.99999999s%d", "a", 1), "%!(NOVERB)%!(EXTRA string=a, int=1)"},
      {"width right aligned", Format("[%5d][%5s]", 42, "ab"), "[   42][   ab]"},
      {"width left aligned", Format("[%-5s]", "ab"), "[ab   ]"},
      {"width counts runes", Format("[%4s]", "\xc3\xa9\xc3\xa9"), "[  \xc3\xa9\xc3\xa9]"},
      {"zero padding after sign", Format("%05d", -42), "-0042"},
      {"precision cuts text", Format("%.2s", "abc"), "ab"},
      {"fixed float", Format("%.2f", 3.14159), "3.14"},
      {"quoted", Format("%q", "a\"b"), "\"a\\\"b\""},
      {"quoted rune", Format("%q", 65), "'A'"},
      {"format text is not reread", Format("%s", "%d"), "%d"},
  };
  // EXPECT rather than ASSERT, so every mismatching case is reported in one run.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.got, c.want);
  }
}

TEST(Quote, EscapesLikeStrconvQuote) {
  struct Case {
    const char* name;
    std::string input;
    const char* want;
  };
  const Case cases[] = {
      {"plain", "i18n", R"("i18n")"},
      {"empty", "", R"("")"},
      {"backslash path", "a\\b", R"("a\\b")"},
      {"short escapes", "\a\b\f\n\r\t\v", R"("\a\b\f\n\r\t\v")"},
      {"other controls", std::string("\x01\x7f\0", 3), R"("\x01\x7f\x00")"},
      {"printable unicode kept", "caf\xc3\xa9 \xf0\x9f\x98\x80", "\"caf\xc3\xa9 \xf0\x9f\x98\x80\""},
      {"no-break space escaped", "a\xc2\xa0" "b", R"("a\u00a0b")"},
      {"private use escaped", "\xee\x80\x80", R"("\ue000")"},
      {"unassigned plane escaped", "\xf4\x8f\xbf\xbf", R"("\U0010ffff")"},
      {"invalid byte as hex", "a\xff", R"("a\xff")"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Quote(c.input), c.want);
  }
}

}  // namespace
}  // namespace monitoring::text
