// alert list: the alerts of one instance, found by name in one region,
// filtered by enabled state and severity.
#include <algorithm>

#include "api/monitoring_api.hpp"
#include "commands/actions.hpp"
#include "commands/alert_output.hpp"
#include "commands/case_folding.hpp"
#include "commands/failure_text.hpp"
#include "commands/service_instances.hpp"
#include "i18n/i18n.hpp"
#include "sdk/configuration/records.hpp"
#include "sdk/terminal/colors.hpp"
#include "text/visible.hpp"

namespace monitoring::commands {

using sdk::terminal::CommandColor;
using sdk::terminal::EntityNameColor;

namespace {

// The pieces between commas, trimmed of blanks, empty ones dropped: "high, low"
// means the labels high and low.
std::vector<std::string> splitSeverities(const std::string& value) {
  std::vector<std::string> pieces;
  std::size_t start = 0;
  while (start <= value.size()) {
    std::size_t comma = value.find(',', start);
    if (comma == std::string::npos) comma = value.size();
    std::string piece = value.substr(start, comma - start);
    const auto first = piece.find_first_not_of(" \t");
    if (first != std::string::npos) pieces.push_back(piece.substr(first, piece.find_last_not_of(" \t") - first + 1));
    start = comma + 1;
  }
  return pieces;
}

}  // namespace

Status AlertListAction(const MonitoringCommands& commands, sdk::cli::Context& ctx) {
  auto& ui = *commands.ui;
  auto& context = *commands.qv;
  // --name is required and not empty, --region not empty when given, --output
  // and --enabled arrive checked and in lower case: the framework refused the
  // rest before the session was even looked at.
  const std::string name = ctx.String("name");
  const std::string region = ctx.IsSet("region") ? ctx.String("region") : context.CurrentRegion().Name;

  // A region that cannot form the alert API's host is reported as the
  // malformed URL it would make, before anything is sent.
  if (auto checked = api::CheckAlertsURL(region, ui.Writer()); !checked) {
    ui.Failed("%s", checked.error().message);
    return Fail(checked.error());
  }
  auto found = api::GetServiceInstanceByName(context, name, region);
  if (!found) {
    ui.Failed("%s", FailureText(found.error()));
    return Fail(found.error());
  }
  if (!found->result || found->result->Items.empty()) {
    ui.Failed(i18n::T("t_output_no_instance_found"), EntityNameColor(text::Visible(name)),
              EntityNameColor(text::Visible(region)),
              CommandColor("corvancloud monitoring service-instances"));
    return Fail("no instance named " + name, ErrorKind::NotFound);
  }
  const models::JSONDoc doc = ItemDocument(found->result->Items.front());

  const std::string output = ctx.String("output");
  if (ctx.IsSet("output") && output != "json") {
    ui.Say(i18n::T("t_output_alert_list_inprogress"), EntityNameColor(text::Visible(name)),
           EntityNameColor(text::Visible(region)));
  }

  const std::string enabled = ctx.IsSet("enabled") ? ctx.String("enabled") : std::string("all");
  // "all" anywhere in the list means every severity.
  std::vector<std::string> severity = splitSeverities(ToLower(ctx.String("severity")));
  if (severity.empty() || std::ranges::find(severity, std::string("all")) != severity.end()) severity = {"all"};

  // The two filters (FilterAlertsByEnabled, then FilterAlertsBySeverity) as
  // one test applied while the answer is read: a large list is never copied.
  const bool byEnabled = enabled != "all";
  const bool bySeverity = severity.front() != "all";
  if (bySeverity) std::ranges::sort(severity);
  models::AlertTest keep;
  if (byEnabled || bySeverity) {
    keep = [&](const models::Alert& alert) {
      if (byEnabled && enabled != (alert.Enabled ? "true" : "false")) return false;
      return !bySeverity || std::binary_search(severity.begin(), severity.end(), ToLower(alert.SeverityLabel));
    };
  }
  auto filtered = api::GetAllAlerts(context, region, doc.GUID, {}, ui.Writer(), keep);
  if (!filtered) {
    ui.Failed("%s", FailureText(filtered.error()));
    return Fail(filtered.error());
  }

  if (output == "json") {
    auto printed = PrintAlertListJSON(*filtered, ui);
    if (!printed) ui.Failed("%s", printed.error().message);
    return printed;
  }
  PrintAlertListTable(std::move(filtered->alerts), ui);
  return {};
}

}  // namespace monitoring::commands
