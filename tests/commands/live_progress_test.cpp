#include "commands/live_progress.hpp"

#include <gtest/gtest.h>

namespace monitoring::commands {
namespace {

TEST(GroupDigits, GroupsByThousandsWithTheLocalesSeparator) {
  struct Case {
    const char* name;
    std::uint64_t count;
    const char* separator;
    const char* text;
  };
  const Case cases[] = {
      {"zero", 0, ",", "0"},
      {"below a thousand", 999, ",", "999"},
      {"a thousand", 1000, ",", "1,000"},
      {"twenty thousand", 20000, ",", "20,000"},
      {"millions", 1234567, ".", "1.234.567"},
      {"a separator of several bytes", 1005, "\u202f", "1\u202f005"},
      {"the largest count", 18446744073709551615ull, ",", "18,446,744,073,709,551,615"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(GroupDigits(c.count, c.separator), c.text);
  }
}

}  // namespace
}  // namespace monitoring::commands
