#include "commands/alert_list.hpp"

#include <algorithm>

#include "api/monitoring_api.hpp"
#include "api/search_items.hpp"
#include "commands/alert_output.hpp"
#include "commands/failure_report.hpp"
#include "commands/flags.hpp"
#include "commands/live_progress.hpp"
#include "commands/usage.hpp"
#include "i18n/i18n.hpp"
#include "sdk/configuration/records.hpp"
#include "sdk/terminal/colors.hpp"
#include "text/unicode_case.hpp"
#include "text/visible.hpp"

namespace monitoring::commands {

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

// The filters of the command line: --enabled (absent means all) and the
// severities of --severity ("all" anywhere in the list means every severity).
struct AlertFilter {
  std::string enabled;
  std::vector<std::string> severity;
};

AlertFilter readAlertFilter(const sdk::cli::Context& ctx) {
  AlertFilter filter;
  filter.enabled = ctx.IsSet("enabled") ? ctx.String("enabled") : std::string("all");
  filter.severity = splitSeverities(text::ToLowerUnicode(ctx.String("severity")));
  if (filter.severity.empty() || std::ranges::find(filter.severity, std::string("all")) != filter.severity.end()) {
    filter.severity = {"all"};
  }
  return filter;
}

// The two filters (FilterAlertsByEnabled, then FilterAlertsBySeverity) as
// one test applied while the answer is read: a large list is never copied.
// No test at all when both keep everything. The test refers to `filter`,
// which must outlive it.
models::AlertTest alertTest(AlertFilter& filter) {
  const bool byEnabled = filter.enabled != "all";
  const bool bySeverity = filter.severity.front() != "all";
  if (!byEnabled && !bySeverity) return {};
  if (bySeverity) std::ranges::sort(filter.severity);
  return [&filter, byEnabled, bySeverity](const models::Alert& alert) {
    if (byEnabled && filter.enabled != (alert.Enabled ? "true" : "false")) return false;
    return !bySeverity || std::binary_search(filter.severity.begin(), filter.severity.end(),
                                             text::ToLowerUnicode(alert.SeverityLabel));
  };
}

}  // namespace

const std::vector<sdk::cli::Flag>& AlertListFlags() {
  using i18n::T;
  using sdk::cli::BoolFlag;
  using sdk::cli::StringFlag;
  static const std::vector<sdk::cli::Flag> flags{
      Required(StringFlag(Names().InstanceNameFlagName, T("t_flag_instance_name"))),
      StringFlag(Names().SeverityFlagName, T("t_flag_severity")),
      Checked(StringFlag(Names().EnabledFlagName, T("t_flag_enabled")), OneOf({"true", "false"}, "use true or false")),
      OutputFlag(),
      RegionFlag(),
      BoolFlag(Names().QuietFlagName, T("t_flag_quiet")),
  };
  return flags;
}

sdk::cli::Command MonitoringCommands::GetAlertMetadata() const {
  const auto& u = Usages();
  sdk::cli::Command list;
  list.Name = "list";
  list.Description = i18n::T("t_alert_list_command_description");
  list.Usage = CommandPrefix() + u.AlertCommandUsage + u.AlertListCommandUsage + u.InstanceNameUsage +
               u.SeverityUsage + u.EnabledUsage + u.RegionUsage + u.OutputUsage + u.QuietUsage;
  list.Flags = AlertListFlags();
  Bind(list, *this, &AlertListAction);

  sdk::cli::Command command;
  command.Name = "alert";
  command.Category = std::string(PluginNameSpace);
  command.Description = i18n::T("t_alert_command_description");
  command.Usage = CommandPrefix() + u.AlertCommandUsage;
  command.Subcommands = {std::move(list)};
  return command;
}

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
  if (auto checked = api::CheckAlertsURL(*commands.platform, region, ui.Writer()); !checked) return ReportFailure(ui, checked.error());
  const std::string output = ctx.String("output");
  const bool quiet = ctx.Bool("quiet");
  const bool showsProgress = ShowsLiveProgress(quiet, output);
  auto found = [&] {
    WaitingSpinner waiting(showsProgress, i18n::T("t_progress_waiting_search"));
    return api::GetServiceInstanceByName(*commands.platform, name, region);
  }();
  if (!found) return ReportFailure(ui, found.error());
  if (!found->result || found->result->Items.empty()) return ReportNoInstance(ui, name, region);
  const models::JSONDoc doc = api::ItemDocument(found->result->Items.front());

  if (ctx.IsSet("output") && output != "json" && output != "tsv" && !quiet) {
    ui.Say(i18n::T("t_output_alert_list_inprogress"), EntityNameColor(text::Visible(name)),
           EntityNameColor(text::Visible(region)));
  }

  AlertFilter filter = readAlertFilter(ctx);
  const models::AlertTest keep = alertTest(filter);
  // The JSON text, the tab-separated lines or the table takes each alert that
  // passes as the answer is read; a restarted answer starts it afresh.
  const std::string waitingText = i18n::T(
      "t_progress_waiting_alert_api",
      {{"Region", sdk::terminal::ColorizeWhen(sdk::terminal::ErrColorSwitch(), text::Visible(region),
                                              sdk::terminal::kCyanBold)}});
  auto listInto = [&](auto& sink) -> Status {
    Status listed;
    {
      WaitingSpinner waiting(showsProgress, waitingText);
      listed = api::VisitAllAlerts(
          *commands.platform, region, doc.GUID, {}, ui.Writer(),
          [&](const models::Alert& alert) {
            if (!keep || keep(alert)) sink.Add(alert);
          },
          [&] { sink.Restart(); });
    }
    if (!listed) return ReportFailure(ui, listed.error());
    return {};
  };
  if (output == "json") {
    AlertListJSON json;
    if (auto listed = listInto(json); !listed) return listed;
    json.Print(ui);
    return {};
  }
  if (output == "tsv") {
    AlertListTSV tsv;
    if (auto listed = listInto(tsv); !listed) return listed;
    tsv.Print(ui);
    return {};
  }
  AlertListTable table(ui, quiet);
  if (auto listed = listInto(table); !listed) return listed;
  table.Print();
  return {};
}

}  // namespace monitoring::commands
