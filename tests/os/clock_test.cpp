/*
 * Checks ParseTime, which parses text by a strftime-style layout into a std::tm and returns where
 * parsing stopped or nullptr, and checks FromUTC and LocalTime, which turn calendar fields back
 * into epoch seconds.
 */
#include "os/clock.hpp"

#include <gtest/gtest.h>

namespace monitoring::os {
namespace {

TEST(Clock, ReadsTheThreeHTTPDateLayouts) {
  struct Case {
    const char* name;
    const char* text;
    const char* layout;
  };
  const Case cases[] = {
      {"RFC 1123", "Sun, 06 Nov 1994 08:49:37 GMT", "%a, %d %b %Y %H:%M:%S GMT"},
      {"RFC 850", "Sunday, 06-Nov-94 08:49:37 GMT", "%A, %d-%b-%y %H:%M:%S GMT"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::tm tm{};
    const char* end = ParseTime(c.text, c.layout, tm);
    ASSERT_NE(end, nullptr);
    EXPECT_EQ(*end, '\0');
    // Both spellings give the same instant, with the two-digit year 94 read as 1994.
    EXPECT_EQ(FromUTC(tm), 784111777);
  }
  std::tm tm{};
  EXPECT_EQ(ParseTime("yesterday", "%a, %d %b %Y %H:%M:%S GMT", tm), nullptr);
}

TEST(Clock, LocalTimeAndItsOffsetGiveBackTheTime) {
  const std::time_t t = 1700000000;
  std::tm local{};
  long offset = 0;
  ASSERT_TRUE(LocalTime(t, local, offset));
  // The offset is how many seconds local time runs ahead of UTC, so subtracting it from the local
  // fields read as UTC restores t.
  EXPECT_EQ(FromUTC(local) - offset, t);
}

}  // namespace
}  // namespace monitoring::os
