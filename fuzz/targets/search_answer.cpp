// A global search answer, decoded by the search client exactly as when it
// arrives from the service (the transport hands over the fuzzer's bytes),
// then written out again the ways service-instances prints it. The JSON form
// must read back to the items' own JSON value.
//
// The same answer also goes through the listings' fast page reader, as the
// listings call it: a page it takes must give exactly the rows, items and
// paging marks of the generic decoding, and an answer the generic decoding
// refuses must be refused with the fast reader in place too.

#include <cstdint>
#include <sstream>
#include <vector>

#include <nlohmann/json.hpp>

#include "api/search_items.hpp"
#include "commands/list_printer.hpp"
#include "commands/service_instances/columns.hpp"
#include "core/core.hpp"
#include "models/search_page_reader.hpp"
#include "platformservices/globalsearchv2/global_search_v2.hpp"
#include "sdk/terminal/ui.hpp"
#include "support/catalogues.hpp"
#include "support/fuzz_support.hpp"
#include "text/json_text.hpp"
#include "text/json_writer.hpp"
#include "support/item_json.hpp"

namespace {

namespace gs = monitoring::platformservices::globalsearchv2;
namespace models = monitoring::models;
using monitoring::fuzz::Check;

void Print(const gs::ScanResult& result) {
  for (const bool wide : {false, true}) {
    for (const bool quiet : {false, true}) {
      std::istringstream in;
      std::ostringstream out, err;
      auto ui = monitoring::sdk::terminal::NewUI(in, out, err);
      std::vector<models::InstanceRow> rows;
      for (const auto& item : result.Items) rows.push_back(monitoring::api::ItemRow(item, wide));
      auto table = monitoring::commands::NewTablePrinter(
          *ui, monitoring::commands::service_instances::InstanceTableForm(wide, quiet));
      monitoring::commands::service_instances::AddInstanceRows(*table, rows, wide);
      Check(table->Print().has_value(), "the table prints");
    }
  }
  std::istringstream in;
  std::ostringstream out, err;
  auto ui = monitoring::sdk::terminal::NewUI(in, out, err);
  // The answer as one page the fast reader declined.
  monitoring::commands::JSONArrayPrinter json(*ui, {});
  json.BeginPage(0);
  for (const auto& item : result.Items) monitoring::api::HandOverItem(item, json.Item());
  json.EndPage();
  const auto printedJSON = json.Print();
  Check(printedJSON.has_value(), "the JSON listing prints");
  const auto printed = nlohmann::json::parse(out.str(), nullptr, /*allow_exceptions=*/false);
  Check(!printed.is_discarded(), "printed JSON parses", out.str());
  Check(printed == gs::ItemsToJSON(result.Items), "printed JSON reads back to the items", out.str());
  for (const auto& item : result.Items) {
    (void)monitoring::api::ItemDocument(item);
    for (const char* name : {"name", "region", "doc", "crn", "service_name"}) {
      (void)monitoring::api::ItemProperty(item, name);
    }
  }
}

std::shared_ptr<gs::GlobalSearchV2> Client(int status, std::string_view body) {
  auto transport = monitoring::fuzz::AnsweringTransport(status, std::string(body));
  gs::GlobalSearchV2Options options;
  options.URL = "https://search.invalid";
  options.Authenticator = *monitoring::core::NewBearerTokenAuthenticator("token");
  options.Transport = transport;
  auto client = gs::NewGlobalSearchV2(options);
  Check(client.has_value(), "search client builds");
  return std::move(*client);
}

gs::SearchOptions Query() { return gs::NewSearchOptions().SetQuery("service_name:ostrex-monitor").SetFields({"*"}); }

std::string Show(const models::InstanceRow& r) {
  return r.Name + "|" + r.Region + "|" + r.ServiceName + "|" + r.ResourceID + "|" + r.ID + "|" + r.GUID + "|" +
         r.State + "|" + (r.DefaultReceiver ? "receiver" : "-");
}

constexpr monitoring::text::JsonTextOptions kListingText{
    .indent = true, .escapeHTML = false, .escapeDELAndC1 = true, .escapeBidi = true};

// The items of the page as the JSON listing writes them from the generic
// decoding, one after the other, a line break between them.
std::string GenericJSON(const gs::ScanResult& page) {
  std::string texts;
  for (const auto& item : page.Items) {
    if (!texts.empty()) texts += '\n';
    texts += monitoring::text::ToJSONText(gs::ItemJSON(item), kListingText);
  }
  return texts;
}

// The items the JSON form hands over, written the same way; a discarded page
// takes its items back.
class ItemTexts final : public models::ItemSink {
 public:
  std::string texts;

  void BeginPage(std::size_t) override { pageStart_ = texts.size(); }
  monitoring::text::JSONValueSink& Item() override {
    if (!texts.empty()) texts += '\n';
    writer_.Reset();
    writer_.WriteTo(texts);
    return writer_;
  }
  void DiscardPage() override { texts.resize(pageStart_); }

 private:
  monitoring::text::JSONTextWriter writer_{kListingText};
  std::size_t pageStart_ = 0;
};

// generic: the search client's own reading of the same answer.
void CompareFastReader(std::string_view body, const monitoring::Result<monitoring::core::Reply<gs::ScanResult>>& generic) {
  for (const auto form : {models::ListingForm::Table, models::ListingForm::WideTable, models::ListingForm::JSON}) {
    ItemTexts json;
    models::SearchPageReader reader(form, &json);
    const monitoring::core::BodyReader read = [&reader](std::string& page) { return reader.Read(page); };
    auto client = Client(200, body);
    auto search = Query();
    auto reply = client->SearchWithBodyReader(monitoring::http::Context::Background(), &search, read);
    Check(reply.has_value() == generic.has_value(), "the fast reader changes no outcome", std::string(body));
    if (!reply) {
      Check(reply.error().message == generic.error().message, "a refused answer is refused with the same words",
            reply.error().message + "\n" + generic.error().message);
      continue;
    }
    if (reply->result) continue;  // declined: the generic decoding was used
    Check(generic->result != nullptr, "the generic decoding gives a page");
    const gs::ScanResult& page = *generic->result;
    Check(reader.Marks().SearchCursor == page.SearchCursor, "same search cursor");
    Check(reader.Marks().Limit == page.Limit, "same limit");
    Check(reader.Marks().Count == page.Items.size(), "same number of items");
    if (form == models::ListingForm::JSON) {
      Check(json.texts == GenericJSON(page), "same JSON text", json.texts + "\n----\n" + GenericJSON(page));
      continue;
    }
    Check(reader.Rows().size() == page.Items.size(), "a row per item");
    for (std::size_t i = 0; i < page.Items.size(); ++i) {
      const auto fast = Show(reader.Rows()[i]);
      const auto slow = Show(monitoring::api::ItemRow(page.Items[i], form == models::ListingForm::WideTable));
      Check(fast == slow, "same table row", fast + "\n" + slow);
    }
  }
}

void Run(int status, std::string_view body) {
  auto client = Client(status, body);
  auto search = Query();
  auto reply = client->Search(&search);
  if (status == 200) CompareFastReader(body, reply);
  if (!reply) return;
  Check(status / 100 == 2, "only a success status decodes");
  if (reply->result) Print(*reply->result);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  monitoring::fuzz::InitCatalogues();
  const auto body = monitoring::fuzz::AsText(data, size);
  monitoring::fuzz::NoThrow("search answer", [&] {
    Run(200, body);
    Run(400, body);
  });
  return 0;
}
