// A text held in memory up to a bound and in a nameless temporary file
// beyond it reads back whole and in order, memory never holding much more
// than the bound; it can be cut back to any length it had, in the file too.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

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

// A piece of `bytes` bytes whose every byte tells where it stands.
std::string piece(int number, std::size_t bytes) {
  std::string text(bytes, ' ');
  for (std::size_t i = 0; i < bytes; ++i) text[i] = static_cast<char>('a' + (number * 7 + i) % 26);
  return text;
}

// Pieces moved to the file one by one, then the text cut back to a length it
// had and continued: what was cut never reads back, wherever it was held,
// and what follows takes its place. With a bound of whole blocks the file
// bypasses the system's cache where it can, and a cut that falls inside a
// block takes the block's start back into memory.
TEST(SpillText, ACutBackReachesIntoTheFile) {
  struct Case {
    const char* name;
    std::size_t bound;
    std::size_t pieceBytes;
    std::size_t cutTo;  // pieces kept
    bool reserved;      // room reserved first: the text is written from where it is
  } cases[] = {
      {"everything", 16, 15, 0, false},
      {"into the file", 16, 15, 3, false},
      {"to the end of the file", 16, 15, 6, false},
      {"only what memory holds", 16, 15, 7, false},
      {"blocks: everything", 64 << 10, 50000, 0, false},
      {"blocks: inside the first block", 64 << 10, 50000, 1, false},
      {"blocks: into the file", 64 << 10, 50000, 4, false},
      {"blocks: into what memory holds", 64 << 10, 50000, 7, false},
      {"blocks in reserved room: into the file", 64 << 10, 50000, 4, true},
      {"blocks in reserved room: inside the first block", 64 << 10, 50000, 1, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SpillText text(c.bound);
    if (c.reserved) text.Reserve(c.bound * 10, c.bound);
    std::vector<std::size_t> sizes{0};
    std::string written;
    for (int i = 0; i < 8; ++i) {
      text.Tail() += piece(i, c.pieceBytes);
      written += piece(i, c.pieceBytes);
      sizes.push_back(text.Size());
      // The last pieces stay in memory.
      if (i < 6) {
        text.Relieve();
        EXPECT_LE(text.Held(), c.bound);
      }
    }
    ASSERT_GT(text.Spilled(), 0u);
    if (c.cutTo < 6) {
      ASSERT_GE(text.Spilled(), sizes[c.cutTo]);
    }
    text.Truncate(sizes[c.cutTo]);
    EXPECT_EQ(text.Size(), sizes[c.cutTo]);
    const std::string after = piece(99, c.bound * 2);
    text.Tail() += after;
    text.Relieve();
    text.Tail() += "the end";
    EXPECT_EQ(readBack(text), written.substr(0, sizes[c.cutTo]) + after + "the end");
  }
}

}  // namespace
}  // namespace monitoring::commands
