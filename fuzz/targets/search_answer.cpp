// A global search answer, decoded by the search client exactly as when it
// arrives from the service (the transport hands over the fuzzer's bytes),
// then written out again the ways service-instances prints it. The JSON form
// must read back to the items' own JSON value.

#include <cstdint>
#include <sstream>

#include <nlohmann/json.hpp>

#include "commands/service_instances.hpp"
#include "core/core.hpp"
#include "platformservices/globalsearchv2/global_search_v2.hpp"
#include "sdk/terminal/ui.hpp"
#include "support/catalogues.hpp"
#include "support/fuzz_support.hpp"

namespace {

namespace gs = monitoring::platformservices::globalsearchv2;
using monitoring::fuzz::Check;

void Print(const gs::ScanResult& result) {
  for (const char* format : {"", "wide", "quiet"}) {
    std::istringstream in;
    std::ostringstream out, err;
    auto ui = monitoring::sdk::terminal::NewUI(in, out, err);
    monitoring::commands::PrintServiceInstanceTable(*ui, result, format);
  }
  std::istringstream in;
  std::ostringstream out, err;
  auto ui = monitoring::sdk::terminal::NewUI(in, out, err);
  monitoring::commands::PrintServiceInstanceJSON(*ui, result, "json");
  const auto printed = nlohmann::json::parse(out.str(), nullptr, /*allow_exceptions=*/false);
  Check(!printed.is_discarded(), "printed JSON parses", out.str());
  Check(printed == gs::ItemsToJSON(result.Items), "printed JSON reads back to the items", out.str());
  for (const auto& item : result.Items) {
    (void)monitoring::commands::ItemDocument(item);
    for (const char* name : {"name", "region", "doc", "crn", "service_name"}) {
      (void)monitoring::commands::ItemProperty(item, name);
    }
  }
}

void Run(int status, std::string_view body) {
  auto transport = std::make_shared<monitoring::fuzz::CannedTransport>(
      monitoring::fuzz::JSONResponse(status, std::string(body)));
  gs::GlobalSearchV2Options options;
  options.URL = "https://search.invalid";
  options.Authenticator = *monitoring::core::NewBearerTokenAuthenticator("token");
  auto client = gs::NewGlobalSearchV2(options);
  Check(client.has_value(), "search client builds");
  (*client)->Service->SetHTTPClient(transport);
  auto search = gs::NewSearchOptions().SetQuery("service_name:ostrex-monitor").SetFields({"*"});
  auto reply = (*client)->Search(&search);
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
