// Column alignment of help output.
#include "sdk/cli/column_aligner.hpp"

#include <gtest/gtest.h>

namespace monitoring::sdk::cli {
namespace {

// expected is the exact output of AlignColumns for input.
struct AlignCase {
  std::string name;
  std::string input;
  std::string expected;
};

// Consecutive lines with tabs form a block; a line without a tab ends it. In each block, a tab
// column is as wide as its widest cell plus two: "a" and "longer" give width 8. Width counts
// characters, not bytes, so the two-byte letters and no-break spaces count as one column each.
TEST(AlignColumns, PadsEachRunOfTabbedLinesToItsWidestCellPlusTwo) {
  const std::vector<AlignCase> cases = {
      {"one block", "   --name value\tA\n   --region value\tB\n   --force\tC\n",
       "   --name value    A\n   --region value  B\n   --force         C\n"},
      {"a line without tab starts a new block", "a\tx\nlonger\ty\n\nbb\tz\n",
       "a       x\nlonger  y\n\nbb  z\n"},
      {"text after the last tab is kept as it is", "help\t \n", "help   \n"},
      {"no tabs at all", "NAME:\n   x\n", "NAME:\n   x\n"},
      {"unterminated last line", "a\tb\nccc\td", "a    b\nccc  d"},
      {"characters, not bytes, count", "\xc3\xa9t\xc3\xa9\tx\nabcd\ty\n", "\xc3\xa9t\xc3\xa9   x\nabcd  y\n"},
      {"no-break spaces count one column each", "NOM\u00a0:\tx\nab\u202f?\ty\n",
       "NOM\u00a0:  x\nab\u202f?   y\n"},
      {"second column aligns within its own block", "a\tb\tc\naaa\tbbbb\tc\nx\ty\n",
       "a    b     c\naaa  bbbb  c\nx    y\n"},
      {"empty cells", "\tx\n\t\n", "  x\n  \n"},
      {"empty input", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(AlignColumns(c.input), c.expected);
  }
}

}  // namespace
}  // namespace monitoring::sdk::cli
