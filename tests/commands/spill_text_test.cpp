// A text held in memory up to a bound and in a nameless temporary file
// beyond it reads back whole and in order, memory never holding much more
// than the bound; it can be cut back to any length it had, in the file too.
#include <gtest/gtest.h>

#include <sstream>

#include "commands/spill_text.hpp"

namespace monitoring::commands {
namespace {

std::string readBack(SpillText& text) {
  std::ostringstream out;
  EXPECT_TRUE(text.WriteTo(out));
  return out.str();
}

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
      // A piece that is withdrawn leaves nothing behind.
      const std::size_t before = text.Size();
      text.Tail() += "withdrawn";
      text.Truncate(before);
      text.Relieve();
      EXPECT_LE(text.Tail().size(), c.bound);
      EXPECT_EQ(text.Size(), expected.size());
    }
    text.Tail() += "the last part, still in memory";
    expected += "the last part, still in memory";
    EXPECT_EQ(text.Spilled() > 0, c.spills);
    EXPECT_EQ(readBack(text), expected);
  }
}

// Pieces moved to the file one by one, then the text cut back to a length it
// had and continued: what was cut never reads back, wherever it was held,
// and what follows takes its place.
TEST(SpillText, ACutBackReachesIntoTheFile) {
  struct Case {
    const char* name;
    std::size_t cutTo;  // pieces kept
  } cases[] = {
      {"everything", 0},
      {"into the file", 3},
      {"to the end of the file", 6},
      {"only what memory holds", 7},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SpillText text(16);
    std::vector<std::size_t> sizes{0};
    std::string written;
    for (int i = 0; i < 8; ++i) {
      const std::string piece = "piece number " + std::to_string(i) + ";";
      text.Tail() += piece;
      written += piece;
      sizes.push_back(text.Size());
      // The last piece stays in memory.
      if (i < 6) text.Relieve();
    }
    ASSERT_EQ(text.Spilled(), sizes[6]);
    text.Truncate(sizes[c.cutTo]);
    EXPECT_EQ(text.Size(), sizes[c.cutTo]);
    text.Tail() += "after the cut, past the bound;";
    text.Relieve();
    text.Tail() += "the end";
    EXPECT_EQ(readBack(text), written.substr(0, sizes[c.cutTo]) + "after the cut, past the bound;the end");
  }
}

}  // namespace
}  // namespace monitoring::commands
