// A text held in memory up to a bound and in a nameless temporary file
// beyond it reads back whole and in order; only its unsettled end can be
// taken back.
#include <gtest/gtest.h>

#include <sstream>

#include "commands/spill_text.hpp"

namespace monitoring::commands {
namespace {

TEST(SpillText, ReadsBackWholeWhereverItWasHeld) {
  struct Case {
    const char* name;
    std::size_t bound;
    bool spills;
  } cases[] = {
      {"within the bound, only memory", 1 << 20, false},
      {"past a small bound, most in the file", 8, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SpillText text(c.bound);
    std::string expected;
    for (int page = 0; page < 50; ++page) {
      const std::string piece = "page " + std::to_string(page) + " with some text\n";
      text.Tail() += piece;
      expected += piece;
      // A page that is withdrawn leaves nothing behind.
      const std::size_t before = text.Tail().size();
      text.Tail() += "withdrawn";
      text.Truncate(before);
      text.Settle();
    }
    text.Tail() += "the last, unsettled part";
    expected += "the last, unsettled part";
    EXPECT_EQ(text.Spilled() > 0, c.spills);
    std::ostringstream out;
    ASSERT_TRUE(text.WriteTo(out));
    EXPECT_EQ(out.str(), expected);
  }
}

TEST(SpillText, SettledTextCannotBeTakenBack) {
  SpillText text(1 << 20);
  text.Tail() = "final";
  text.Settle();
  text.Tail() += " and more";
  text.Truncate(2);  // below what is settled: only the unsettled part goes
  std::ostringstream out;
  ASSERT_TRUE(text.WriteTo(out));
  EXPECT_EQ(out.str(), "final");
}

}  // namespace
}  // namespace monitoring::commands
