// The fast page readers against the generic decoding they stand in for: on
// every page they take, the table rows and JSON text must be exactly what the
// generic decoding of the same page gives; everything unusual must be left to
// the generic decoding, so that a page it refuses is refused, never shown.
// The listing calls mix both readings page by page over a loopback server.
#include <gtest/gtest.h>

#include "api/monitoring_api.hpp"
#include "api/platform_settings.hpp"
#include "api/search_items.hpp"
#include "core/json_reason.hpp"
#include "models/alerts_reader.hpp"
#include "models/search_page_reader.hpp"
#include "support/fixed_access_token.hpp"
#include "support/loopback_server.hpp"
#include "text/json_text.hpp"
#include "text/json_writer.hpp"
#include "support/alert_json.hpp"
#include "support/item_json.hpp"

namespace monitoring::api {
namespace {

namespace gs = platformservices::globalsearchv2;
using models::InstanceRow;
using models::ListingForm;
using models::SearchPageReader;

// The generic reading of a page, as the search client decodes it.
Result<gs::ScanResult> genericPage(const std::string& body) {
  auto raw = core::ReadFirstJSONValue(body);
  if (!raw) return Fail(raw.error());
  if (!raw->is_object()) return Fail("not an object");
  std::shared_ptr<gs::ScanResult> page;
  if (auto decoded = core::UnmarshalModel(*raw, "", page, core::DecoderOf(&gs::UnmarshalScanResult)); !decoded) {
    return Fail(decoded.error());
  }
  return *page;
}

// As the listing writes items: DEL, the C1 controls and the bidirectional
// controls as escapes, so that no raw CSI or OSC reaches a terminal through
// the JSON output either, and nothing reorders what it shows.
constexpr text::JsonTextOptions kListingText{
    .indent = true, .escapeHTML = false, .escapeDELAndC1 = true, .escapeBidi = true};

// Each item's text as the generic decoding's value of it is written.
std::vector<std::string> genericJSON(const std::vector<gs::ResultItem>& items) {
  std::vector<std::string> texts;
  for (const auto& item : items) texts.push_back(text::ToJSONText(gs::ItemJSON(item), kListingText));
  return texts;
}

// What the JSON form hands over, each item written on its own as it arrives;
// a discarded page takes its items back.
class ItemTexts final : public models::ItemSink {
 public:
  std::vector<std::string> items;
  int pages = 0;
  int discarded = 0;

  void BeginPage(std::size_t) override {
    ++pages;
    itemsBeforePage_ = items.size();
  }
  text::JSONValueSink& Item() override {
    writer_.Reset();
    writer_.WriteTo(items.emplace_back());
    return writer_;
  }
  void DiscardPage() override {
    ++discarded;
    items.resize(itemsBeforePage_);
  }

 private:
  text::JSONTextWriter writer_{kListingText};
  std::size_t itemsBeforePage_ = 0;
};

std::string show(const InstanceRow& r) {
  return r.Name + "|" + r.Region + "|" + r.ServiceName + "|" + r.ResourceID + "|" + r.ID + "|" + r.GUID + "|" +
         r.State + "|" + (r.DefaultReceiver ? "receiver" : "-");
}

std::string Item(const std::string& members) { return "{\"crn\":\"crn:1\"," + members + "}"; }
std::string Page(const std::string& items, const std::string& rest = R"("limit":10)") {
  return "{\"items\":[" + items + "]," + rest + "}";
}

const std::string kDoc = R"("doc":{"guid":"g","id":"i","state":"active","parameters":{"default_receiver":true}})";

struct PageCase {
  const char* name;
  std::string body;
  bool fastTakes;
  // The tables read fewer members: a repeat they never show is no reason to decline.
  bool tablesTake = fastTakes;
};

const std::vector<PageCase>& PageCases() {
  static const std::vector<PageCase> cases = {
      {"plain items", Page(Item(R"("name":"a","region":"us-south","service_name":"s","resource_id":"r",)" + kDoc) + "," +
                           Item(R"("name":"b")")),
       true},
      {"values of every kind, keys out of order",
       Page(Item(R"("z":{"b":[1,-0,-0.0,1e21,1e-7,0.1,12345678901234567890,5e-324],"a":{}},)"
                 R"("name":{"y":"<&>","x":[true,null]},"region":1.5,"service_name":false,"resource_id":null,)"
                 R"("e\u0301":"\u2028\ud83d\ude00\t\"\\","x":{"":[]},"doc":{"state":5,"parameters":[]})")),
       true},
      {"numbers the tables show",
       Page(Item(R"("name":-0,"region":-0.0,"service_name":12345678901234567890,"resource_id":1e21,)"
                 R"("doc":{"state":-1.5e-7})")),
       true},
      {"terminal controls in names and keys",
       Page(Item(R"("name":"a\u001b[2J\u007f\u0085\u009b31m\u202e","region":"\u009d0;t\u0007",)"
                 R"("\u0090key":"v")")),
       true},
      {"blanks around every token",
       " {\n \"items\" : [ { \"crn\" : \"crn:1\" , \"name\" : \"a b\"\t, \"region\" : \"r\\u0041\" \r\n,"
       " \"service_name\" :\"\" , \"doc\" : { \"state\" : \"active\" , \"parameters\" : "
       "{ \"default_receiver\" : true } } } ] , \"limit\" : 10 } \n",
       true},
      {"long texts with escapes and wide characters on both sides of every 16 bytes",
       Page(Item(R"("name":"0123456789abcde\"0123456789abcdef\\123456789abcdef0123\u001b56789abcdef",)"
                 "\"region\":\"0123456789abcd\u00e9f0123456789abcd\u202ef0123456789ab\u0085\","
                 R"("service_name":"0123456789abcdef0123456789abcdef0123456789abcdef\n")")),
       true},
      {"a null crn is left out", Page(R"({"crn":null,"name":"n"})"), true},
      {"no crn at all", Page(R"({"name":"n"})"), true},
      {"a document that is no object", Page(Item(R"("doc":"text")")), true},
      // The tables read a page whole before they look at it, with a parser
      // that keeps integers as integers and stops at one beyond 64 bits:
      // such a page is theirs to leave to the generic decoding.
      {"an integer beyond 64 bits", Page(Item(R"("name":"a","z":[123456789012345678901],"region":1e300)")), true,
       false},
      {"cursor, limit and other members in any order",
       R"({"search_cursor":"c","other":{"x":[1,2]},"items":[{"crn":"a"}],"limit":1})", true},
      {"an empty page", R"({"items":[],"limit":0})", true},
      {"null cursor and limit", R"({"items":[{"crn":"a"}],"limit":null,"search_cursor":null})", true},

      {"a repeated item member", Page(Item(R"("name":"first","name":"second")")), false},
      {"a repeated document member", Page(Item(R"("doc":{"state":"a","state":"b"})")), false},
      {"a repeated receiver switch", Page(Item(R"("doc":{"parameters":{"default_receiver":true,"default_receiver":false}})")), false},
      {"a repeated crn", Page(R"({"crn":"a","crn":null})"), false},
      {"a repeated key deep inside", Page(Item(R"("extra":{"k":1,"k":2})")), false, true},
      {"a repeated page member", R"({"items":[],"items":[{"crn":"a"}],"limit":1})", false},
      {"a crn that is no text", Page(R"({"crn":5})"), false},
      {"an item member without a name", Page(Item(R"("":1)")), false},
      {"an item that is no object", Page("5"), false},
      {"a null item", Page("null"), false},
      {"no items", R"({"limit":5})", false},
      {"null items", R"({"items":null})", false},
      {"a limit that is a text", R"({"items":[],"limit":"5"})", false},
      {"a limit with a fraction", R"({"items":[],"limit":1.0})", false},
      {"a limit beyond 64 bits", R"({"items":[],"limit":9223372036854775808})", false},
      {"a cursor that is a number", R"({"items":[],"search_cursor":5})", false},
      {"a broken word in a member nobody reads", Page(Item(R"("extra":[1,tru])")), false},
      {"a broken escape in a member nobody reads", Page(Item(R"("extra":"\x")")), false},
      {"a number too large in a member nobody reads", Page(Item(R"("extra":1e400)")), false},
      {"a missing comma in a member nobody reads", Page(Item(R"("extra":{"a":1 "b":2})")), false},
      {"brackets that do not match in a member nobody reads", Page(Item(R"("extra":[1,{"a":2]})")), false},
      {"a repeated key in a shown container", Page(Item(R"("name":{"k":1,"k":2})")), false},
      {"a raw control character in a text", Page(Item("\"name\":\"a\x01b\"")), false},
      {"a byte order mark", "\xEF\xBB\xBF" + Page(Item(R"("name":"a")")), false},
      {"text after the page", Page(Item(R"("name":"a")")) + " trailing", false},
      {"a truncated page", Page(Item(R"("name":"a")")).substr(0, 20), false},
      {"an array instead of a page", "[]", false},
      {"nesting deeper than the reader goes", Page(Item("\"deep\":" + std::string(200, '[') + std::string(200, ']'))),
       false},
  };
  return cases;
}

TEST(SearchPageReader, TakesOnlyWhatItReadsExactlyAsTheGenericDecoding) {
  for (const auto& c : PageCases()) {
    for (ListingForm form : {ListingForm::Table, ListingForm::WideTable, ListingForm::JSON}) {
      SCOPED_TRACE(std::string(c.name) + " / form " + std::to_string(static_cast<int>(form)));
      ItemTexts json;
      SearchPageReader reader(form, &json);
      std::string body = c.body;
      const bool taken = reader.Read(body);
      EXPECT_EQ(taken, form == ListingForm::JSON ? c.fastTakes : c.tablesTake);
      if (!taken) {
        EXPECT_TRUE(json.items.empty());
        EXPECT_TRUE(reader.Rows().empty());
        continue;
      }
      auto generic = genericPage(c.body);
      ASSERT_TRUE(generic.has_value()) << generic.error().message;
      EXPECT_EQ(reader.Marks().SearchCursor, generic->SearchCursor);
      EXPECT_EQ(reader.Marks().Limit, generic->Limit);
      EXPECT_EQ(reader.Marks().Count, generic->Items.size());
      if (form == ListingForm::JSON) {
        EXPECT_EQ(json.items, genericJSON(generic->Items));
        continue;
      }
      ASSERT_EQ(reader.Rows().size(), generic->Items.size());
      for (std::size_t i = 0; i < generic->Items.size(); ++i) {
        EXPECT_EQ(show(reader.Rows()[i]), show(ItemRow(generic->Items[i], form == ListingForm::WideTable)));
      }
    }
  }
}

TEST(SearchPageReader, JSONTextCarriesNoRawDELOrC1) {
  ItemTexts json;
  SearchPageReader reader(ListingForm::JSON, &json);
  std::string body = Page(Item(R"("name":"a\u007fb\u0085c\u009bd")"));
  ASSERT_TRUE(reader.Read(body));
  ASSERT_EQ(json.items.size(), 1u);
  const std::string& text = json.items[0];
  EXPECT_NE(text.find(R"("name": "a\u007fb\u0085c\u009bd")"), std::string::npos) << text;
  EXPECT_EQ(text.find('\x7f'), std::string::npos);
  EXPECT_EQ(text.find("\xc2\x85"), std::string::npos);
  EXPECT_EQ(text.find("\xc2\x9b"), std::string::npos);
}

TEST(SearchPageReader, ADeclinedPageLeavesEarlierPagesAsTheyWere) {
  ItemTexts json;
  SearchPageReader reader(ListingForm::JSON, &json);
  std::string first = Page(Item(R"("name":"a")"));
  ASSERT_TRUE(reader.Read(first));
  const std::vector<std::string> afterFirst = json.items;
  std::string second = Page(Item(R"("name":"b")") + "," + Item(R"("name":"c","name":"d")"));
  EXPECT_FALSE(reader.Read(second));
  EXPECT_EQ(json.items, afterFirst);
  EXPECT_EQ(json.pages, 2);
  EXPECT_EQ(json.discarded, 1);
}

TEST(SearchPageReader, TableRowsOfPagesOfAnySizeFollowOneAnotherAndADeclinedPageAddsNone) {
  for (ListingForm form : {ListingForm::Table, ListingForm::WideTable}) {
    SCOPED_TRACE(form == ListingForm::Table ? "table" : "wide");
    const bool wide = form == ListingForm::WideTable;
    SearchPageReader reader(form, nullptr);
    // A small page, then one many times larger (the parser's room grows
    // between them), then one the tables must leave to the generic decoding.
    std::string items;
    for (int i = 0; i < 2000; ++i) {
      items += (i ? "," : "") + Item("\"name\":\"n" + std::to_string(i) + "\"," + kDoc);
    }
    const std::vector<std::string> pages = {Page(Item(R"("name":"first","region":"r")")), Page(items)};
    std::vector<std::string> expected;
    for (const std::string& page : pages) {
      std::string body = page;
      ASSERT_TRUE(reader.Read(body));
      auto generic = genericPage(page);
      ASSERT_TRUE(generic.has_value()) << generic.error().message;
      for (const auto& item : generic->Items) expected.push_back(show(ItemRow(item, wide)));
    }
    std::string declined = Page(Item(R"("name":"x")") + "," + Item(R"("name":"y","name":"z")"));
    EXPECT_FALSE(reader.Read(declined));
    std::vector<std::string> rows;
    for (const auto& row : reader.Rows()) rows.push_back(show(row));
    EXPECT_EQ(rows, expected);
  }
}

// --- alerts

const std::string kAlertList =
    R"({"alerts":[{"type":"MANUAL","name":"cpu","enabled":true,"severityLabel":"HIGH","condition":"c"},)"
    R"(5,null,{"name":"null members","enabled":null,"severityLabel":null,"condition":null,"type":null},)"
    R"({"name":"disk","enabled":false,"severityLabel":"Low","extra":{"deep":[1]}}],"total":4})";

std::string showAlerts(const models::Alerts& alerts) {
  if (!alerts.alerts) return "absent";
  std::string text;
  for (const auto& a : *alerts.alerts) {
    text += a.Type + "|" + a.NAME + "|" + (a.Enabled ? "on" : "off") + "|" + a.SeverityLabel + "|" + a.Condition + ";";
  }
  return text;
}

struct AlertCase {
  std::string name;
  std::string body;
  bool fastTakes;
  std::string refusal;  // why the generic decoding refuses the answer; empty when it takes it
};

// Both readings of each answer: the generic one refuses what it should, with
// its reason, and the visiting one never takes an answer the generic one
// refuses. Of the answers it takes it sees every alert of the generic list,
// in order, although one record serves them all; a filter applied as they
// are seen keeps what filtering the generic list keeps.
void expectBothReadingsAgree(const std::vector<AlertCase>& cases) {
  const models::AlertTest enabledOnly = [](const models::Alert& a) { return a.Enabled; };
  const models::AlertTest nothing = [](const models::Alert&) { return false; };
  for (const auto& c : cases) {
    const auto generic = models::DecodeAlerts(std::string_view(c.body));
    {
      SCOPED_TRACE(c.name + " / generic");
      ASSERT_EQ(generic.has_value(), c.refusal.empty()) << (generic ? showAlerts(*generic) : generic.error());
      if (!generic) {
        EXPECT_EQ(generic.error(), c.refusal);
      }
    }
    for (const auto* keep : {static_cast<const models::AlertTest*>(nullptr), &enabledOnly, &nothing}) {
      SCOPED_TRACE(c.name + (keep == nullptr ? " / all" : keep == &enabledOnly ? " / enabled" : " / none"));
      std::string body = c.body;
      models::Alerts visited{std::vector<models::Alert>{}};
      const bool taken = models::VisitAlerts(body, [&](const models::Alert& a) {
        if (!keep || (*keep)(a)) visited.alerts->push_back(a);
      });
      EXPECT_EQ(taken, c.fastTakes);
      if (!taken) continue;
      ASSERT_TRUE(generic.has_value());
      models::Alerts kept = *generic;
      ASSERT_TRUE(kept.alerts.has_value());
      if (keep) std::erase_if(*kept.alerts, [&](const models::Alert& a) { return !(*keep)(a); });
      EXPECT_EQ(showAlerts(visited), showAlerts(kept));
    }
  }
}

TEST(VisitAlerts, SeesWhileReadingExactlyTheAlertsOfTheGenericList) {
  expectBothReadingsAgree({
      {"awkward members", kAlertList, true, ""},
      {"an empty list", R"({"alerts":[]})", true, ""},
      {"a repeated alert member", R"({"alerts":[{"enabled":false,"enabled":true}]})", false, ""},
      {"a repeated list", R"({"alerts":[],"alerts":[{}]})", false, ""},
      {"no list", R"({"other":[]})", false, ""},
      {"a null list", R"({"alerts":null})", false, ""},
      {"not JSON", "<html></html>", false, ""},
      {"a broken word nobody reads", R"({"alerts":[],"x":nul})", false, ""},
      // The alert answer is one document: whatever follows it makes it another.
      {"text after the answer", R"({"alerts":[]} {"alerts":[{}]})", false, ""},
      {"nesting deeper than the reader goes", R"({"alerts":[],"x":)" + std::string(600, '[') + std::string(600, ']') + "}",
       false, ""},
  });
}

// One alert record between two good ones, through both readings: a member
// of its field's type or null is read, any other type refuses the answer.
TEST(VisitAlerts, BothReadingsRefuseTheRecordsWithAMemberOfTheWrongType) {
  struct Record {
    const char* name;
    const char* alert;
    const char* refusal;  // what follows "alert 2 of the list is malformed: its "
  } records[] = {
      {"every member of its type", R"({"type":"t","name":"n","enabled":true,"severityLabel":"s","condition":"c"})", ""},
      {"null members", R"({"type":null,"name":null,"enabled":null,"severityLabel":null,"condition":null})", ""},
      {"no members", "{}", ""},
      {"unknown members of any type", R"({"Enabled":"yes","names":[1],"extra":{"enabled":"x"}})", ""},
      {"an escaped text", R"({"name":"a\"b\u00e9"})", ""},
      {"not an object", "7", ""},
      {"enabled as a text", R"({"name":"a","enabled":"true"})", R"("enabled" is not true or false)"},
      {"enabled as a number", R"({"enabled":0})", R"("enabled" is not true or false)"},
      {"enabled as an object", R"({"enabled":{}})", R"("enabled" is not true or false)"},
      {"type as a number", R"({"type":1})", R"("type" is not a text)"},
      {"name as a boolean", R"({"name":true})", R"("name" is not a text)"},
      {"severityLabel as a list", R"({"severityLabel":["HIGH"]})", R"("severityLabel" is not a text)"},
      {"condition as an object", R"({"condition":{"gt":90}})", R"("condition" is not a text)"},
      {"the first wrong member in the record's order", R"({"condition":5,"name":[],"enabled":"no"})",
       R"("name" is not a text)"},
  };
  std::vector<AlertCase> cases;
  for (const Record& r : records) {
    const std::string refusal = *r.refusal ? std::string("alert 2 of the list is malformed: its ") + r.refusal : "";
    cases.push_back({r.name,
                     std::string(R"({"alerts":[{"name":"first","enabled":true},)") + r.alert +
                         R"(,{"name":"last","severityLabel":"low"}]})",
                     refusal.empty(), refusal});
  }
  expectBothReadingsAgree(cases);
}

// --- the listing calls, both readings mixed over real pages

using monitoring::testing::Answer;
using monitoring::test_support::FixedAccessToken;
using monitoring::testing::RecordingServer;
using monitoring::testing::DefaultsWith;
using monitoring::testing::SeenRequest;

// The JSON listing's items as it hands them over, whichever reading took
// their page.
Result<std::vector<std::string>> jsonListing(Platform& platform, const models::ListingOptions& options) {
  ItemTexts items;
  auto listed = ListServiceInstanceJSON(platform, options, items);
  if (!listed) return Fail(listed.error());
  return items.items;
}

class ListingCallsTest : public ::testing::Test {
 protected:
  RecordingServer server;
  FixedAccessToken tokens{"eyJhbGciOiJub25lIn0.eyJzdWIiOiJ1In0.c2ln"};
  api::Platform platform{DefaultsWith(&PlatformSettings::GlobalSearchURL, server.Url()), tokens};
  const models::ListingOptions options{"SI", "all", "all", "*"};

  // Three full pages; the middle one repeats a member, so only the generic
  // decoding may read it.
  void ServeMixedPages() {
    server.Respond([](const SeenRequest& r, std::size_t) -> Answer {
      if (r.body.find("search_cursor") == std::string::npos) {
        return {200, Page(Item(R"("name":"a1","region":"r",)" + kDoc) + "," + Item(R"("name":"a2")"),
                          R"("limit":2,"search_cursor":"c1")")};
      }
      if (r.body.find("\"c1\"") != std::string::npos) {
        return {200, Page(Item(R"("name":"b1","z":1,"z":2)") + "," + Item(R"("name":"b2","region":7)"),
                          R"("limit":2,"search_cursor":"c2")")};
      }
      return {200, Page(Item(R"("name":"c1","doc":{"state":"x"})"), R"("limit":2,"search_cursor":"c3")")};
    });
  }
};

TEST_F(ListingCallsTest, RowsAndJSONEqualTheGenericListingAcrossBothReadings) {
  ServeMixedPages();
  auto generic = GetAllServiceInstances(platform, options);
  ASSERT_TRUE(generic.has_value()) << generic.error().message;
  for (bool wide : {false, true}) {
    SCOPED_TRACE(wide ? "wide" : "plain");
    auto rows = ListServiceInstanceRows(platform, options, wide);
    ASSERT_TRUE(rows.has_value()) << rows.error().message;
    ASSERT_EQ(rows->size(), generic->result->Items.size());
    for (std::size_t i = 0; i < rows->size(); ++i) {
      EXPECT_EQ(show((*rows)[i]), show(ItemRow(generic->result->Items[i], wide)));
    }
  }
  auto json = jsonListing(platform, options);
  ASSERT_TRUE(json.has_value()) << json.error().message;
  EXPECT_EQ(*json, genericJSON(generic->result->Items));
}

TEST_F(ListingCallsTest, RowsHandedOverPageByPageCarryNothingOfTheRowsBefore) {
  // Every shown member on the first page, none on the second: a row read
  // into the room of an earlier one shows only what its own item holds.
  server.Respond([](const SeenRequest& r, std::size_t) -> Answer {
    if (r.body.find("search_cursor") == std::string::npos) {
      return {200, Page(Item(R"("name":"a1","region":"r","service_name":"s","resource_id":"rid",)" + kDoc) + "," +
                            Item(R"("name":"a2","region":"r2",)" + kDoc),
                        R"("limit":2,"search_cursor":"c1")")};
    }
    if (r.body.find("\"c1\"") != std::string::npos) {
      return {200, Page(R"({"crn":null},{"name":"b2","doc":{"parameters":{}}})", R"("limit":2,"search_cursor":"c2")")};
    }
    return {200, Page(Item(R"("name":"c1","z":1,"z":2,)" + kDoc))};
  });
  auto generic = GetAllServiceInstances(platform, options);
  ASSERT_TRUE(generic.has_value()) << generic.error().message;
  for (bool wide : {false, true}) {
    SCOPED_TRACE(wide ? "wide" : "plain");
    std::vector<std::string> handed;
    auto rows = ListServiceInstanceRows(platform, options, wide, {.rowsOfPage = [&](std::vector<InstanceRow>& page) {
      for (const auto& row : page) handed.push_back(show(row));
    }});
    ASSERT_TRUE(rows.has_value()) << rows.error().message;
    std::vector<std::string> expected;
    for (const auto& item : generic->result->Items) expected.push_back(show(ItemRow(item, wide)));
    EXPECT_EQ(handed, expected);
  }
}

TEST_F(ListingCallsTest, AnEmptyListingIsAnEmptyArrayAndARefusedPageFailsIt) {
  server.RespondAlways({200, R"({"items":[],"limit":10})"});
  auto json = jsonListing(platform, options);
  ASSERT_TRUE(json.has_value()) << json.error().message;
  EXPECT_TRUE(json->empty());

  server.Respond([](const SeenRequest& r, std::size_t) -> Answer {
    if (r.body.find("search_cursor") == std::string::npos) {
      return {200, Page(Item(R"("name":"a")"), R"("limit":1,"search_cursor":"c1")")};
    }
    return {200, R"({"items":[{"crn":5}]})"};
  });
  auto generic = GetAllServiceInstances(platform, options);
  ASSERT_FALSE(generic.has_value());
  auto rows = ListServiceInstanceRows(platform, options, false);
  ASSERT_FALSE(rows.has_value());
  EXPECT_EQ(rows.error().message, generic.error().message);
}

}  // namespace
}  // namespace monitoring::api
