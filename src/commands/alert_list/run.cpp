#include "commands/alert_list/run.hpp"

#include <functional>
#include <optional>

#include "api/monitoring_api.hpp"
#include "commands/alert_list/filters.hpp"
#include "commands/alert_list/printers.hpp"
#include "commands/failure_report.hpp"
#include "commands/instance_choice.hpp"
#include "commands/live_progress.hpp"
#include "commands/targeting.hpp"
#include "i18n/i18n.hpp"
#include "sdk/terminal/colors.hpp"
#include "text/go_format.hpp"
#include "text/visible.hpp"

namespace monitoring::commands::alert_list {

using sdk::terminal::EntityNameColor;

Status Run(const Options& options, Deps& deps) {
  auto& ui = deps.ui;
  auto& platform = deps.platform;
  // --name is required and not empty, --region not empty when given, --output
  // and --enabled arrive checked and in lower case: the framework refused the
  // rest before the session was even looked at.
  const std::string& name = options.name;
  const std::string region = GetTargetRegion(deps.session, /*allRegions=*/false, options.region);
  const bool everyRegion = region == "all";

  const std::string& output = options.output;
  const bool machine = output == "json" || output == "tsv";
  // Machine output holds the data and nothing else: every other line goes
  // to the error stream.
  std::ostream& messages = machine ? ui.ErrWriter() : ui.Writer();
  // A region that cannot form the alert API's host is reported as the
  // malformed URL it would make, before anything is sent.
  if (!everyRegion) {
    if (auto checked = api::CheckAlertsURL(platform, region, messages); !checked) {
      return ReportFailure(ui, checked.error());
    }
  }
  const ProgressShown showsProgress = ShowsLiveProgress(options.quiet, output, platform.Settings().Progress);
  auto found = [&] {
    WaitingSpinner waiting(showsProgress, i18n::T("t_progress_waiting_search"));
    return api::GetServiceInstanceByName(platform, name, region);
  }();
  if (!found) return ReportFailure(ui, found.error());
  static const api::ScanResult kNothing;
  auto chosen = ChooseInstance(ui, deps.session, platform, found->result ? *found->result : kNothing, name, region,
                               showsProgress);
  if (!chosen) return Fail(chosen.error());
  const models::JSONDoc& doc = chosen->doc;

  // Searched in every region, the alerts come from the API of the region
  // the instance lives in, which the search answer names: checked as a
  // region typed by the user would be.
  const std::string alertsRegion = everyRegion ? chosen->region : region;
  if (everyRegion) {
    if (alertsRegion.empty()) {
      return ReportFailure(
          ui, Error(text::Format("the search named no region for the instance %q", text::Visible(doc.GUID))));
    }
    if (auto checked = api::CheckAlertsURL(platform, alertsRegion, messages); !checked) {
      return ReportFailure(ui, checked.error());
    }
  }

  if (!output.empty() && !machine && !options.quiet) {
    ui.Say(i18n::T("t_output_alert_list_inprogress"), EntityNameColor(text::Visible(name)),
           EntityNameColor(text::Visible(alertsRegion)));
  }

  // No --enabled keeps every alert.
  const models::AlertTest byEnabled = FilterAlertsByEnabled(options.enabled.value_or("all"));
  const models::AlertTest bySeverity = FilterAlertsBySeverity(options.severity);
  // The output takes each alert that passes as the answer is read; a
  // restarted answer starts it afresh.
  const std::string waitingText = i18n::T(
      "t_progress_waiting_alert_api",
      {{"Region", EntityNameColor(text::Visible(alertsRegion), sdk::terminal::Stream::Err)}});
  const std::optional<std::size_t> limit = options.limit;
  const AlertSource source = [&](const models::AlertVisitor& add, const std::function<void()>& restart) {
    WaitingSpinner waiting(showsProgress, waitingText);
    std::size_t added = 0;
    return api::GetAllAlerts(
        platform, alertsRegion, doc.GUID, {}, messages,
        [&](const models::Alert& alert) {
          if (limit && added >= *limit) return;
          if ((!byEnabled || byEnabled(alert)) && (!bySeverity || bySeverity(alert))) {
            ++added;
            add(alert);
          }
        },
        [&] {
          added = 0;
          restart();
        });
  };
  Status printed;
  if (output == "json") {
    printed = PrintAlertListJSON(ui, source);
  } else if (output == "tsv") {
    printed = PrintAlertListTSV(ui, source);
  } else {
    printed = PrintAlertListTable(ui, options.quiet, source);
  }
  if (!printed) return ReportFailure(ui, printed.error());
  return {};
}

}  // namespace monitoring::commands::alert_list
