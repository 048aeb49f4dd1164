// The JSON array printer, fed by the page reader as the listing feeds it:
// a page much larger than the bound moves to the file item by item while it
// is converted (memory never holds the page's text), and a page withdrawn
// after part of it went to the file leaves nothing of it behind. Either way
// the text is exactly the indented array of the items.
#include "commands/list_printer.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

#include "models/search_page_reader.hpp"
#include "text/json_text.hpp"

namespace monitoring::commands {
namespace {

constexpr std::size_t kBound = 4096;

// An item of about 200 bytes, members out of order, a text that needs
// escapes and a nested document.
nlohmann::ordered_json item(int i) {
  return {{"name", "monitor-" + std::to_string(i)},
          {"crn", "crn:v1:corvan:public:ostrex-monitor:eu-de:a/1234:" + std::to_string(i) + "::"},
          {"region", i % 2 ? "eu-de" : "us-south"},
          {"doc", {{"state", "active"}, {"guid", std::to_string(i * 7919)}, {"note", "tab\there \u202e <&>"}}},
          {"tags", {"a", "b"}},
          {"count", i}};
}

std::string page(int first, int count, int duplicateAt = -1) {
  std::string items;
  for (int i = first; i < first + count; ++i) {
    if (!items.empty()) items += ',';
    std::string text = item(i).dump();
    // A second "name" in one item: the reader withdraws its page.
    if (i == duplicateAt) text.insert(1, R"("name":"again",)");
    items += text;
  }
  return R"({"limit":)" + std::to_string(count) + R"(,"items":[)" + items + "]}";
}

// The listing's text of these items, written independently of the reader.
std::string expected(int count) {
  nlohmann::json items = nlohmann::json::array();
  for (int i = 0; i < count; ++i) items.push_back(nlohmann::json::parse(item(i).dump()));
  return text::ToJSONText(items, {.indent = true, .escapeHTML = false, .escapeDELAndC1 = true, .escapeBidi = true}) +
         "\n";
}

// Hands every item on to the listing's text and notes the most it held in
// memory whenever an item began.
class Watched final : public models::ItemSink {
 public:
  explicit Watched(JSONArrayPrinter& text) : text_(text) {}
  void BeginPage(std::size_t bytes) override { text_.BeginPage(bytes); }
  text::JSONValueSink& Item() override {
    mostHeld = std::max(mostHeld, text_.Held());
    return text_.Item();
  }
  void DiscardPage() override { text_.DiscardPage(); }
  std::size_t mostHeld = 0;

 private:
  JSONArrayPrinter& text_;
};

// A JSON array printer over a console of string streams, the text past
// kBound bytes in the file.
struct Printed {
  explicit Printed(std::optional<std::size_t> limit = std::nullopt, bool inMemory = false)
      : text(*ui, {.limit = limit, .bound = kBound, .inMemory = inMemory}) {}
  std::istringstream in;
  std::ostringstream out, err;
  std::unique_ptr<sdk::terminal::UI> ui = sdk::terminal::NewUI(in, out, err);
  JSONArrayPrinter text;
};

std::string printed(Printed& listing) {
  EXPECT_TRUE(listing.text.Print());
  return listing.out.str();
}

TEST(JSONArrayPrinter, ABigPageMovesToTheFileWhileItIsConverted) {
  Printed listing;
  Watched watched(listing.text);
  models::SearchPageReader reader(models::ListingForm::JSON, &watched);
  std::string body = page(0, 800);
  ASSERT_GT(body.size(), 30 * kBound);
  ASSERT_TRUE(reader.Read(body));
  // The bound and about an item, never the page.
  EXPECT_LE(watched.mostHeld, kBound + 1024);
  EXPECT_GT(listing.text.Spilled(), 20 * kBound);
  EXPECT_EQ(printed(listing), expected(800));
}

TEST(JSONArrayPrinter, AWithdrawnPageLeavesNothingInTheFile) {
  struct Case {
    const char* name;
    int duplicateAt;  // the item of the second page that makes it withdrawn
  } cases[] = {
      {"withdrawn at its first item", 100},
      {"withdrawn after most of it went to the file", 280},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Printed listing;
    JSONArrayPrinter& text = listing.text;
    models::SearchPageReader reader(models::ListingForm::JSON, &text);
    std::string first = page(0, 100);
    ASSERT_TRUE(reader.Read(first));
    std::string second = page(100, 200, c.duplicateAt);
    ASSERT_FALSE(reader.Read(second));
    // The generic decoding then hands over the page's items (here without
    // the second name).
    for (int i = 100; i < 300; ++i) text::HandOverJSON(nlohmann::json::parse(item(i).dump()), text.Item());
    EXPECT_EQ(printed(listing), expected(300));
  }
}

// Kept in memory, the text goes into blocks between pages, never into the
// file, and a withdrawn page after a full block is cut from the last one.
TEST(JSONArrayPrinter, InMemoryTheTextIsKeptInBlocksAndAWithdrawnPageIsCutBack) {
  Printed listing(std::nullopt, /*inMemory=*/true);
  models::SearchPageReader reader(models::ListingForm::JSON, &listing.text);
  std::string first = page(0, 6000);
  ASSERT_GT(first.size(), std::size_t{1} << 20);
  ASSERT_TRUE(reader.Read(first));
  std::string second = page(6000, 6000, 9000);
  ASSERT_FALSE(reader.Read(second));
  for (int i = 6000; i < 12000; ++i) {
    text::HandOverJSON(nlohmann::json::parse(item(i).dump()), listing.text.Item());
  }
  EXPECT_EQ(listing.text.Spilled(), 0u);
  EXPECT_LT(listing.text.Held(), std::size_t{1} << 21) << "the first page's text is a block of its own";
  EXPECT_EQ(printed(listing), expected(12000));
}

TEST(JSONArrayPrinter, NoItemIsAnEmptyArrayAndTheLimitIsKept) {
  Printed none;
  EXPECT_EQ(printed(none), "[]\n");
  Printed limited(120);
  models::SearchPageReader reader(models::ListingForm::JSON, &limited.text);
  std::string body = page(0, 200);
  ASSERT_TRUE(reader.Read(body));
  EXPECT_EQ(printed(limited), expected(120));
}

}  // namespace
}  // namespace monitoring::commands
