/*
 * Tests RFC 3339 parsing and formatting of Time, which keeps Unix seconds, nanoseconds and the
 * offset from UTC apart so that each text formats back exactly.
 */
#include "sdk/configuration/time.hpp"

#include <gtest/gtest.h>

namespace monitoring::sdk::configuration {
namespace {

TEST(Time, RFC3339RoundTrip) {
  struct Case {
    const char* text;
    std::int64_t unix;
    std::int32_t nanos;
    std::int32_t offset;
  };
  // The seconds count the instant in UTC. 10:20:30+05:30 is 04:50:30Z with an offset of 19800
  // seconds, and 16:00-08:00 is midnight UTC, hence 0.
  const Case cases[] = {
      {"0001-01-01T00:00:00Z", Time::kZeroUnixSeconds, 0, 0},
      {"1970-01-01T00:00:00Z", 0, 0, 0},
      {"2024-02-29T23:59:59.123456789Z", 1709251199, 123456789, 0},
      {"2024-03-01T10:20:30.5+05:30", 1709268630, 500000000, 19800},
      {"1969-12-31T16:00:00-08:00", 0, 0, -28800},
      {"9999-12-31T23:59:59Z", 253402300799, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto t = ParseRFC3339(c.text);
    ASSERT_TRUE(t.has_value()) << t.error().message;
    EXPECT_EQ(t->unixSeconds, c.unix);
    EXPECT_EQ(t->nanos, c.nanos);
    EXPECT_EQ(t->offsetSeconds, c.offset);
    // Formatting writes only the fraction digits needed and Z for a zero offset.
    EXPECT_EQ(FormatRFC3339(*t).value(), c.text);
  }
  // A default Time is the zero time, in year 1.
  EXPECT_TRUE(Time{}.IsZero());
  EXPECT_EQ(FormatRFC3339(Time{}).value(), "0001-01-01T00:00:00Z");
}

TEST(Time, RejectsMalformedTexts) {
  // Each text breaks one rule: empty text, a missing time, a space separator, an impossible day,
  // month or hour, a missing zone, an empty fraction, an offset without a colon, or trailing text.
  for (const char* text : {"", "2024-03-01", "2024-03-01 10:20:30Z", "2024-02-30T00:00:00Z", "2024-13-01T00:00:00Z",
                           "2024-03-01T24:00:00Z", "2024-03-01T10:20:30", "2024-03-01T10:20:30.Z",
                           "2024-03-01T10:20:30+0530", "2024-03-01T10:20:30Zjunk"}) {
    SCOPED_TRACE(text);
    EXPECT_FALSE(ParseRFC3339(text).has_value());
  }
}

TEST(Time, YearsOutsideTheTextRangeFailToFormat) {
  Time t;
  // 400 years of 366 days before year 1 lands in a negative year, which the text form cannot hold.
  t.unixSeconds = Time::kZeroUnixSeconds - 400LL * 366 * 86400;
  EXPECT_FALSE(FormatRFC3339(t).has_value());
}

}  // namespace
}  // namespace monitoring::sdk::configuration
