// alert list: the alerts of one instance, found by name in one region,
// filtered by enabled state and severity.
#include <iostream>

#include "api/monitoring_api.hpp"
#include "commands/actions.hpp"
#include "commands/alert_output.hpp"
#include "commands/case_folding.hpp"
#include "commands/service_instances.hpp"
#include "i18n/i18n.hpp"
#include "sdk/configuration/records.hpp"
#include "sdk/terminal/colors.hpp"

namespace monitoring::commands {

using sdk::terminal::CommandColor;
using sdk::terminal::EntityNameColor;

namespace {

// Split at every ","; pieces are neither trimmed nor dropped when empty.
std::vector<std::string> splitSeverities(const std::string& value) {
  std::vector<std::string> pieces;
  std::size_t start = 0;
  while (true) {
    std::size_t comma = value.find(',', start);
    pieces.push_back(value.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return pieces;
}

}  // namespace

Status AlertListAction(const MonitoringCommands& commands, sdk::cli::Context& ctx) {
  auto& ui = *commands.ui;
  auto& context = *commands.qv;
  const std::string name = ctx.String("name");
  if (name.empty()) {
    return commands.OnUsageError(ctx, Error("the name of the instance is required", ErrorKind::Usage), true);
  }
  const std::string region = ctx.IsSet("region") ? ctx.String("region") : context.CurrentRegion().Name;

  // A region that cannot form the alert API's host is reported as the
  // malformed URL it would make, before anything is sent.
  if (auto checked = api::CheckAlertsURL(region, ui.Writer()); !checked) {
    ui.Failed("%s", checked.error().message);
    return Fail(checked.error());
  }
  auto found = api::GetServiceInstanceByName(context, name, region);
  if (!found) {
    ui.Failed("%s", found.error().message);
    return Fail(found.error());
  }
  if (!found->result || found->result->Items.empty()) {
    ui.Failed(i18n::T("t_output_no_instance_found"), EntityNameColor(name), EntityNameColor(region),
              CommandColor("corvancloud monitoring service-instances"));
    return {};
  }
  const models::JSONDoc doc = ItemDocument(found->result->Items.front());

  const bool outputGiven = ctx.IsSet("output");
  const std::string output = ctx.String("output");
  if (outputGiven && output != "json") {
    ui.Say(i18n::T("t_output_alert_list_inprogress"), EntityNameColor(name), EntityNameColor(region));
  }

  auto alerts = api::GetAllAlerts(context, region, doc.GUID, {}, ui.Writer());
  if (!alerts) {
    ui.Failed("%s", alerts.error().message);
    return Fail(alerts.error());
  }

  const std::string enabledFlag = ctx.String("enabled");
  const std::string enabled = (enabledFlag == "true" || enabledFlag == "false") ? enabledFlag : "all";
  models::Alerts byEnabled = FilterAlertsByEnabled(alerts->alerts, enabled);

  std::vector<std::string> severity{"all"};
  if (ctx.IsSet("severity") && !ctx.String("severity").empty()) severity = splitSeverities(ToLower(ctx.String("severity")));
  models::Alerts filtered = FilterAlertsBySeverity(byEnabled.alerts, severity);

  if (outputGiven && output == "json") {
    auto printed = PrintAlertListJSON(filtered, ui);
    if (!printed) ui.Failed("%s", printed.error().message);
    return printed;
  }
  PrintAlertListTable(filtered.alerts, ui);
  return {};
}

}  // namespace monitoring::commands
