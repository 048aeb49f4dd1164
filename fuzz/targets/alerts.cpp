// An alert API answer: decoded as the alert list (the success answer) and as
// the error document, filtered and printed as alert list does. The JSON form
// must read back to the filtered list's own JSON value.

#include <cstdint>
#include <sstream>
#include <vector>

#include <nlohmann/json.hpp>

#include "commands/alert_output.hpp"
#include "models/monitoring_records.hpp"
#include "sdk/terminal/ui.hpp"
#include "support/catalogues.hpp"
#include "support/fuzz_support.hpp"

namespace {

namespace models = monitoring::models;
using monitoring::fuzz::Check;

void Print(const models::Alerts& alerts) {
  {
    std::istringstream in;
    std::ostringstream out, err;
    auto ui = monitoring::sdk::terminal::NewUI(in, out, err);
    monitoring::commands::PrintAlertListTable(alerts.alerts, *ui);
  }
  std::istringstream in;
  std::ostringstream out, err;
  auto ui = monitoring::sdk::terminal::NewUI(in, out, err);
  if (!monitoring::commands::PrintAlertListJSON(alerts, *ui)) return;
  const auto printed = nlohmann::ordered_json::parse(out.str(), nullptr, /*allow_exceptions=*/false);
  Check(!printed.is_discarded(), "printed JSON parses", out.str());
  // No alert at all prints as [], never null.
  const auto expected = alerts.alerts ? models::ToJSON(alerts.alerts) : nlohmann::ordered_json::array();
  Check(printed == expected, "printed JSON reads back to the alerts", out.str());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  monitoring::fuzz::InitCatalogues();
  const auto body = monitoring::fuzz::AsText(data, size);
  monitoring::fuzz::NoThrow("alert answers", [&] {
    (void)models::DecodeAlertsError(body);
    const models::Alerts alerts = models::DecodeAlerts(body);
    Print(alerts);
    for (const char* enabled : {"all", "true", "false"}) {
      const auto byEnabled = monitoring::commands::FilterAlertsByEnabled(alerts.alerts, enabled);
      std::vector<std::string> severity = {"high", "medium"};
      const auto filtered = monitoring::commands::FilterAlertsBySeverity(byEnabled.alerts, severity);
      Print(filtered);
    }
  });
  return 0;
}
