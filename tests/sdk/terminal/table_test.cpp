// Aligned tables: padding, multi-line cells, display widths, repeated Print.

#include <sstream>

#include <gtest/gtest.h>

#include "sdk/terminal/colors.hpp"
#include "sdk/terminal/display_width.hpp"
#include "sdk/terminal/table.hpp"
#include "sdk/terminal/test_support.hpp"

namespace monitoring::sdk::terminal {
namespace {

using testing::ScopedColors;

using Rows = std::vector<std::vector<std::string>>;

std::string printed(const std::vector<std::string>& headers, const Rows& rows) {
  std::ostringstream out;
  PrintableTable table(out, headers);
  for (const auto& row : rows) table.Add(row);
  table.Print();
  return out.str();
}

// The cases hold no East Asian Ambiguous characters, so the widths do not
// depend on the locale of the machine running the tests.
class TableTest : public ::testing::Test {
 protected:
  ScopedColors off_{false};
};

TEST_F(TableTest, PrintsAlignedLinesEndingInThreeBlanks) {
  struct Case {
    const char* name;
    std::vector<std::string> headers;
    Rows rows;
    std::string expected;
  };
  const Case cases[] = {
      {"two columns", {"Name", "State"}, {{"alpha", "active"}, {"b", "x"}},
       "Name    State   \n"
       "alpha   active   \n"
       "b       x   \n"},
      {"multi-line cell continues below", {"A", "B"}, {{"one\ntwo", "x"}},
       "A     B   \n"
       "one   x   \n"
       "two      \n"},
      {"multi-line cell in a later column", {"A", "B", "C"}, {{"a", "1\n22", "c"}},
       "A   B    C   \n"
       "a   1    c   \n"
       "    22      \n"},
      {"double-width characters count two", {"ID", "Name"}, {{"日本", "x"}},
       "ID     Name   \n"
       "日本   x   \n"},
      {"combining mark counts zero", {"N", "M"}, {{"e\u0301e\u0301", "x"}, {"abc", "y"}},
       "N     M   \n"
       "e\u0301e\u0301    x   \n"
       "abc   y   \n"},
      {"emoji cluster counts two", {"N", "M"}, {{"👨‍👩‍👧", "x"}, {"abc", "y"}},
       "N     M   \n"
       "👨‍👩‍👧    x   \n"
       "abc   y   \n"},
      {"coloured cell aligns like plain text", {"N", "M"}, {{"\x1b[36;1mab\x1b[0m", "x"}, {"abcd", "y"}},
       "N      M   \n"
       "\x1b[36;1mab\x1b[0m     x   \n"
       "abcd   y   \n"},
      {"no-break spaces of French punctuation count one column each", {"NOM\u00a0:", "B"},
       {{"ab\u202f?", "x"}, {"a", "y"}},
       "NOM\u00a0:   B   \n"
       "ab\u202f?    x   \n"
       "a       y   \n"},
      {"short row gives a shorter line", {"A", "B", "C"}, {{"a"}},
       "A   B   C   \n"
       "a   \n"},
      {"extra cells are printed unpadded", {"A", "B"}, {{"a", "b", "extra", "more"}},
       "A   B   \n"
       "a   b   extra   more   \n"},
      {"no cells adds nothing", {"A"}, {{}}, "A   \n"},
      {"no headers and no rows", {}, {}, "\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(printed(c.headers, c.rows), c.expected);
  }
}

TEST_F(TableTest, ColoursChangeNothingButTheSequences) {
  const Rows rows = {{"alpha", "active"}, {"日本\nb", "x"}};
  const std::string plain = printed({"Name", "State"}, rows);
  ScopedColors on(true);
  const std::string coloured = printed({"Name", "State"}, rows);
  EXPECT_EQ(Decolorize(coloured), plain);
  EXPECT_EQ(coloured,
            "\x1b[1mName\x1b[0m    \x1b[1mState\x1b[0m   \n"
            "\x1b[36;1malpha\x1b[0m   active   \n"
            "\x1b[36;1m日本\x1b[0m    x   \n"
            "\x1b[36;1mb\x1b[0m          \n");
}

TEST_F(TableTest, LaterPrintsShowOnlyNewRowsWithWidthsThatOnlyGrow) {
  std::ostringstream out;
  PrintableTable table(out, {"Name", "State"});
  table.Print();
  EXPECT_EQ(out.str(), "Name   State   \n");
  table.Print();
  EXPECT_EQ(out.str(), "Name   State   \n");

  table.Add({"a-much-longer-name", "x"});
  table.Print();
  table.Add({"b", "y"});
  table.Print();
  EXPECT_EQ(out.str(),
            "Name   State   \n"
            "a-much-longer-name   x   \n"
            "b                    y   \n");
}

TEST_F(TableTest, EmptyCellIsPaddedToTheColumn) {
  std::ostringstream out;
  PrintableTable table(out, {"Name", "B"});
  table.Add({"", "b"});
  table.Print();
  EXPECT_EQ(out.str(), "Name   B   \n       b   \n");
}

// A long listing's table: rows given as views, printed in several blocks,
// every line padded by the display width of cells of every kind, the plain
// ASCII ones (measured by their length) and the others alike.
TEST_F(TableTest, ManyRowsOfMixedCellsPrintEveryLinePadded) {
  struct Kind {
    const char* text;
    std::size_t width;
  };
  const Kind kinds[] = {
      {"plain", 5},       {"日本語", 6}, {"e\u0301te\u0301", 3}, {"\x1b[31mred\x1b[0m", 3},
      {"a\tb", 2},        {"\xff?", 2},  {"", 0},                {"  x  ", 5},
  };
  constexpr std::size_t kKinds = std::size(kinds);
  constexpr std::size_t kRows = 4000;  // well over one written block
  std::ostringstream out;
  PrintableTable table(out, {"A", "B", "C"});
  std::string expected = "A        B        C   \n";
  for (std::size_t i = 0; i < kRows; ++i) {
    const Kind& a = kinds[i % kKinds];
    const Kind& b = kinds[(i / kKinds) % kKinds];
    const std::string last = "row " + std::to_string(i);
    const std::string_view cells[] = {a.text, b.text, last};
    table.AddRow(cells);
    expected += std::string(a.text) + std::string(6 - a.width, ' ') + "   " + b.text + std::string(6 - b.width, ' ') +
                "   " + last + "   \n";
  }
  table.Print();
  EXPECT_EQ(out.str(), expected);
}

// The table keeps its rows in blocks of about a megabyte: cells that end a
// block, cells longer than a block, empty cells between them, and cells of
// every size and width all print in place, in every Print.
TEST_F(TableTest, RowsAcrossStorageBlocksPrintInPlace) {
  const std::string huge(std::size_t{3} << 20, 'h');      // longer than a block
  const std::string wide(std::size_t{9} << 20, 'w');      // its length takes four bytes to store
  const std::string filler(std::size_t{700} << 10, 'f');  // two of these do not fit in one block
  const std::vector<std::vector<std::string>> rows = {
      {filler, "a"}, {filler, ""}, {"", huge}, {"b", filler}, {wide, "c"}, {"", ""}, {"d", "e"}, {"日本", "\x1b[1mx\x1b[0m"},
  };
  std::ostringstream out;
  PrintableTable table(out, {"A", "B"});
  std::string expected = "A" + std::string(wide.size() - 1, ' ') + "   B   \n";
  for (int round = 0; round < 2; ++round) {
    for (const auto& row : rows) {
      table.Add(row);
      const std::size_t width = row[0] == "日本" ? 4 : row[0].size();
      expected += row[0] + std::string(wide.size() - width, ' ') + "   " + row[1] + "   \n";
    }
    table.Print();
    ASSERT_EQ(out.str().size(), expected.size());
    EXPECT_TRUE(out.str() == expected) << "round " << round;
  }
}

}  // namespace
}  // namespace monitoring::sdk::terminal
