// An alert API answer: decoded as the alert list (the success answer) and as
// the error document, filtered and printed as alert list does. The JSON form
// must read back to the filtered list's own JSON value.
//
// The answer also goes through the listing's fast alert reader, with and
// without a filter: an answer it takes must be one the generic decoding
// takes (a JSON object with an "alerts" list and no malformed alert), and the
// alerts it sees and keeps must be exactly those of the generic list
// filtered the same way.

#include <cstdint>
#include <functional>
#include <optional>
#include <sstream>
#include <vector>

#include <nlohmann/json.hpp>

#include "commands/alert_list/filters.hpp"
#include "commands/alert_list/printers.hpp"
#include "models/alerts_reader.hpp"
#include "models/monitoring_records.hpp"
#include "sdk/terminal/ui.hpp"
#include "support/catalogues.hpp"
#include "support/fuzz_support.hpp"
#include "text/json_parse.hpp"
#include "support/alert_json.hpp"

namespace {

namespace models = monitoring::models;
using monitoring::fuzz::Check;

// The alerts of the list that pass `keep` (all without one), in order.
std::vector<models::Alert> Kept(const models::Alerts& alerts, const models::AlertTest& keep) {
  std::vector<models::Alert> kept;
  if (alerts.alerts) {
    for (const auto& alert : *alerts.alerts) {
      if (!keep || keep(alert)) kept.push_back(alert);
    }
  }
  return kept;
}

// The alerts as the command's printers get them, through a filter.
monitoring::commands::alert_list::AlertSource SourceOf(const models::Alerts& alerts, const models::AlertTest& keep) {
  return [&alerts, &keep](const models::AlertVisitor& add, const std::function<void()>&) -> monitoring::Status {
    if (alerts.alerts) {
      for (const auto& alert : *alerts.alerts) {
        if (!keep || keep(alert)) add(alert);
      }
    }
    return {};
  };
}

void Print(const models::Alerts& alerts, const models::AlertTest& keep) {
  {
    std::istringstream in;
    std::ostringstream out, err;
    auto ui = monitoring::sdk::terminal::NewUI(in, out, err);
    Check(monitoring::commands::alert_list::PrintAlertListTable(*ui, false, SourceOf(alerts, keep)).has_value(),
          "the table prints", "");
  }
  std::istringstream in;
  std::ostringstream out, err;
  auto ui = monitoring::sdk::terminal::NewUI(in, out, err);
  if (!monitoring::commands::alert_list::PrintAlertListJSON(*ui, SourceOf(alerts, keep))) return;
  const auto printed = nlohmann::ordered_json::parse(out.str(), nullptr, /*allow_exceptions=*/false);
  Check(!printed.is_discarded(), "printed JSON parses", out.str());
  // No alert at all prints as [], never null.
  const auto kept = Kept(alerts, keep);
  const auto expected = kept.empty() ? nlohmann::ordered_json::array() : models::ToJSON(std::optional(kept));
  Check(printed == expected, "printed JSON reads back to the alerts", out.str());
}

void CompareFastReader(std::string_view body) {
  const models::AlertTest enabledOnly = [](const models::Alert& a) { return a.Enabled; };
  const models::AlertTest highOnly = [](const models::Alert& a) { return a.SeverityLabel == "HIGH"; };
  for (const models::AlertTest& keep : {models::AlertTest(), enabledOnly, highOnly}) {
    std::string copy(body);
    std::vector<models::Alert> visited;
    const bool taken = models::VisitAlerts(copy, [&](const models::Alert& a) {
      if (!keep || keep(a)) visited.push_back(a);
    });
    if (!taken) continue;
    // The generic reading of a 200 answer.
    auto parsed = monitoring::text::ParseJSON(body);
    Check(parsed.has_value(), "an answer the fast reader takes is JSON", std::string(body));
    const auto list = parsed->is_object() ? parsed->find("alerts") : parsed->end();
    Check(parsed->is_object() && list != parsed->end() && list->is_array(),
          "an answer the fast reader takes has an alert list", std::string(body));
    const auto decoded = models::DecodeAlerts(*parsed);
    Check(decoded.has_value(), "an answer the fast reader takes holds no malformed alert",
          decoded ? std::string() : decoded.error());
    const auto generic = Kept(*decoded, keep);
    Check(models::ToJSON(std::optional(visited)) == models::ToJSON(std::optional(generic)),
          "the fast reader sees the alerts of the generic list",
          models::ToJSON(std::optional(visited)).dump() + "\n" + models::ToJSON(std::optional(generic)).dump());
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  monitoring::fuzz::InitCatalogues();
  const auto body = monitoring::fuzz::AsText(data, size);
  monitoring::fuzz::NoThrow("alert answers", [&] {
    (void)models::DecodeAlertsError(body);
    CompareFastReader(body);
    // A malformed alert fails the listing: nothing is printed.
    const auto decoded = models::DecodeAlerts(body);
    if (!decoded) return;
    const models::Alerts& alerts = *decoded;
    Print(alerts, models::AlertTest());
    for (const char* enabled : {"all", "true", "false"}) {
      const auto byEnabled = monitoring::commands::alert_list::FilterAlertsByEnabled(enabled);
      const auto bySeverity = monitoring::commands::alert_list::FilterAlertsBySeverity("high, medium");
      Print(alerts, [&](const models::Alert& a) { return (!byEnabled || byEnabled(a)) && bySeverity(a); });
    }
  });
  return 0;
}
