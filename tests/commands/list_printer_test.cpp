// The listing printers, one per output form, as a listing drives them: page
// by page, withdrawn pages and restarted readings, then one Print.
#include "commands/list_printer.hpp"

#include <gtest/gtest.h>

#include <sstream>

namespace monitoring::commands {
namespace {

// Fixture that gives each test a terminal UI over in-memory streams, so whatever a printer writes
// can be read back from `out`; `in` stays empty and no test here reads `err`.
class ListPrinterTest : public ::testing::Test {
 protected:
  std::istringstream in;
  std::ostringstream out, err;
  std::unique_ptr<sdk::terminal::UI> ui = sdk::terminal::NewUI(in, out, err);

  // Lets a test write a row as a brace list of cells, without first building a vector; the span is
  // built over the list's own storage.
  static void add(RowPrinter& printer, std::initializer_list<std::string_view> cells) {
    printer.AddRow(std::span<const std::string_view>(cells.begin(), cells.size()));
  }
};

TEST_F(ListPrinterTest, TheTableShowsVisibleCellsUnderItsHeadersOrSaysThereIsNone) {
  // Each case sets whether quiet is on, gives the rows fed through one page, and gives the exact
  // text Print must leave in `out`.
  struct Case {
    const char* name;
    bool quiet;
    std::vector<std::vector<std::string_view>> rows;
    // In the expected text, the first column is as wide as its widest cell plus three spaces, and
    // the last cell just gets three spaces. For example, the shown form "esc\x1b" has seven
    // characters, so the first column is ten wide and "Name" gets six spaces. In the quiet case
    // the widest cell is "Name", so it gets three.
    std::string expected;
  } cases[] = {
      {"rows after OK, a control character shown, never obeyed", false, {{"a", "plain"}, {"esc\x1b", "b"}},
       "OK\n"
       "Name      Note   \n"
       "a         plain   \n"
       "esc\\x1b   b   \n"},
      {"quiet leaves out only the OK", true, {{"a", "b"}}, "Name   Note   \na      b   \n"},
      {"no row", false, {}, "OK\nnothing here\n"},
      {"no row, quiet", true, {}, "nothing here\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The fixture's UI keeps writing to the same stream, so it is emptied before each case and
    // each case is compared only with its own output.
    out.str("");
    // A fresh printer is made for each case, so no row or quiet setting carries over from the case
    // before.
    auto table = NewTablePrinter(*ui, {.headers = {"Name", "Note"}, .none = "nothing here", .quiet = c.quiet});
    table->BeginPage(100);
    for (const auto& row : c.rows) table->AddRow(row);
    table->EndPage();
    // Unlike the tab-separated printer, the table holds every row until Print, even after EndPage.
    EXPECT_EQ(out.str(), "") << "nothing before Print";
    ASSERT_TRUE(table->Print());
    EXPECT_EQ(out.str(), c.expected);
  }
}

// No page is opened here, so rows added outside BeginPage/EndPage still count. The width also
// comes only from rows added after Restart: "Name   " is four plus three, not widened by "first
// reading".
TEST_F(ListPrinterTest, ARestartedTableForgetsItsRows) {
  auto table = NewTablePrinter(*ui, {.headers = {"Name"}, .none = "none", .quiet = true});
  add(*table, {"first reading"});
  table->Restart();
  add(*table, {"x"});
  ASSERT_TRUE(table->Print());
  EXPECT_EQ(out.str(), "Name   \nx   \n");
}

// A value can never add a column or a line, and every escape reads back as
// what it stands for; each page's lines go out when the page is done.
TEST_F(ListPrinterTest, TabSeparatedLinesGoOutPageByPage) {
  auto lines = NewTSVPrinter(*ui);
  lines->BeginPage(10);
  // The tab and the newline inside cells come out as the escapes \t and \n, so each row stays one
  // line of three columns. The empty last cell leaves the line ending in a tab.
  add(*lines, {"a\tb", "line\nbreak", ""});
  // The backslash is doubled, so "C:\x" can't be read back as an escape, and the escape byte is
  // written as the text \x1b instead of reaching the terminal.
  add(*lines, {"C:\\x", "\x1b[2J", "Enabled"});
  // Rows wait in the printer until EndPage; nothing is written while the page is open.
  EXPECT_EQ(out.str(), "");
  lines->EndPage();
  const std::string firstPage = "a\\tb\tline\\nbreak\t\nC:\\\\x\t\\x1b[2J\tEnabled\n";
  EXPECT_EQ(out.str(), firstPage);
  // A reading started over takes back only what has not gone out.
  add(*lines, {"dropped"});
  // Only the unfinished row "dropped" is taken back; the first page has already gone to `out` and
  // stays there.
  lines->Restart();
  add(*lines, {"last", "row"});
  // Print writes the rows still held and adds no header, so the whole output is the two pages'
  // lines in order.
  ASSERT_TRUE(lines->Print());
  EXPECT_EQ(out.str(), firstPage + "last\trow\n");
}

// Each element written as one value; the array's brackets and separators
// come from the printer.
void element(JSONArrayPrinter& json, std::string_view name, std::string_view other = "x") {
  // Element hands out the writer for the next array element. Each call here writes one complete
  // object with the members name and b, in that order.
  auto& writer = json.Element();
  writer.BeginObject();
  writer.Key("name");
  writer.String(name);
  writer.Key("b");
  writer.String(other);
  writer.EndObject();
}

TEST_F(ListPrinterTest, TheJSONArrayFramesItsElementsAndTakesBackWithdrawnPages) {
  struct Case {
    const char* name;
    // The form chooses member order and an element limit; an empty form sorts members by name, as
    // the second case shows with "b" before "name".
    JSONArrayForm form;
    void (*fill)(JSONArrayPrinter&);
    std::string expected;
  } cases[] = {
      {"no element is an empty list", {}, [](JSONArrayPrinter&) {}, "[]\n"},
      {"members sorted, <>& kept, bidirectional controls escaped", {},
       [](JSONArrayPrinter& json) { element(json, "a<b>&c\u202e"); },
       "[\n  {\n    \"b\": \"x\",\n    \"name\": \"a<b>&c\\u202e\"\n  }\n]\n"},
      {"members in the order written", {.keepMemberOrder = true},
       [](JSONArrayPrinter& json) {
         element(json, "one");
         element(json, "two");
       },
       "[\n  {\n    \"name\": \"one\",\n    \"b\": \"x\"\n  },\n  {\n    \"name\": \"two\",\n    \"b\": \"x\"\n  }\n]\n"},
      {"a withdrawn page, half written, is taken back whole", {.keepMemberOrder = true},
       [](JSONArrayPrinter& json) {
         // The first page is ended, so "kept" stays. The second page then gets one full element
         // and half of another before it is withdrawn.
         json.BeginPage(10);
         element(json, "kept");
         json.EndPage();
         json.BeginPage(10);
         element(json, "withdrawn");
         auto& writer = json.Element();
         writer.BeginObject();
         writer.Key("half");
         // DiscardPage drops every element of the open page, even the object left without a value
         // after its key. The page is still open afterwards: "again" goes into it, and EndPage
         // keeps it.
         json.DiscardPage();
         element(json, "again");
         json.EndPage();
       },
       "[\n  {\n    \"name\": \"kept\",\n    \"b\": \"x\"\n  },\n  {\n    \"name\": \"again\",\n    \"b\": \"x\"\n  }\n]\n"},
      {"past the limit elements go nowhere", {.keepMemberOrder = true, .limit = 1},
       [](JSONArrayPrinter& json) {
         element(json, "first");
         // The limit of one is already reached, so "second" is dropped silently; Print still
         // succeeds.
         element(json, "second");
       },
       "[\n  {\n    \"name\": \"first\",\n    \"b\": \"x\"\n  }\n]\n"},
      {"a restart forgets everything before", {.keepMemberOrder = true, .limit = 1},
       [](JSONArrayPrinter& json) {
         element(json, "first reading");
         // Restart also resets the limit count: "first reading" used the single place, yet
         // "second" is printed.
         json.Restart();
         element(json, "second");
       },
       "[\n  {\n    \"name\": \"second\",\n    \"b\": \"x\"\n  }\n]\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    out.str("");
    // `fill` takes the concrete JSONArrayPrinter, because Element and DiscardPage are used on it,
    // so the printer is built directly instead of through a factory.
    JSONArrayPrinter json(*ui, c.form);
    c.fill(json);
    // Elements are held until Print, which adds the brackets, the two-space indentation and the
    // commas, and writes "[]" when there is no element.
    EXPECT_EQ(out.str(), "") << "nothing before Print";
    ASSERT_TRUE(json.Print());
    EXPECT_EQ(out.str(), c.expected);
  }
}

}  // namespace
}  // namespace monitoring::commands
