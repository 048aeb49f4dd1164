#include "commands/alert_list.hpp"

#include <functional>
#include <optional>

#include "api/monitoring_api.hpp"
#include "commands/alert_output.hpp"
#include "commands/failure_report.hpp"
#include "commands/flags.hpp"
#include "commands/instance_choice.hpp"
#include "commands/live_progress.hpp"
#include "commands/usage.hpp"
#include "i18n/i18n.hpp"
#include "sdk/configuration/records.hpp"
#include "sdk/terminal/colors.hpp"
#include "text/visible.hpp"

namespace monitoring::commands {

using sdk::terminal::EntityNameColor;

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
      LimitFlag(),
  };
  return flags;
}

sdk::cli::Command MonitoringCommands::GetAlertMetadata() const {
  const auto& u = Usages();
  sdk::cli::Command list;
  list.Name = "list";
  list.Description = i18n::T("t_alert_list_command_description");
  list.Usage = CommandPrefix() + u.AlertCommandUsage + u.AlertListCommandUsage + u.InstanceNameUsage +
               u.SeverityUsage + u.EnabledUsage + u.RegionUsage + u.OutputUsage + u.QuietUsage + u.LimitUsage;
  list.Flags = AlertListFlags();
  const std::string self = CommandPrefix() + " alert list --name prod-monitor";
  list.Examples = {
      {i18n::T("t_example_alert_list_all"), self},
      {i18n::T("t_example_alert_list_filtered"), self + " --severity high,critical --enabled true"},
      {i18n::T("t_example_alert_list_json"), self + " --region eu-de -o json"},
  };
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

  const std::string output = ctx.String("output");
  // Machine output holds the data and nothing else: every other line goes
  // to the error stream.
  std::ostream& messages = output == "json" || output == "tsv" ? ui.ErrWriter() : ui.Writer();
  // A region that cannot form the alert API's host is reported as the
  // malformed URL it would make, before anything is sent.
  if (auto checked = api::CheckAlertsURL(*commands.platform, region, messages); !checked) {
    return ReportFailure(ui, checked.error());
  }
  const bool quiet = ctx.Bool("quiet");
  const ProgressShown showsProgress = ShowsLiveProgress(quiet, output, commands.platform->Settings().Progress);
  auto found = [&] {
    WaitingSpinner waiting(showsProgress, i18n::T("t_progress_waiting_search"));
    return api::GetServiceInstanceByName(*commands.platform, name, region);
  }();
  if (!found) return ReportFailure(ui, found.error());
  static const api::ScanResult kNothing;
  auto chosen = ChooseInstance(ui, context, *commands.platform, found->result ? *found->result : kNothing, name,
                               region, showsProgress);
  if (!chosen) return Fail(chosen.error());
  const models::JSONDoc& doc = chosen->doc;

  if (ctx.IsSet("output") && output != "json" && output != "tsv" && !quiet) {
    ui.Say(i18n::T("t_output_alert_list_inprogress"), EntityNameColor(text::Visible(name)),
           EntityNameColor(text::Visible(region)));
  }

  // --enabled arrives checked; absent, it keeps every alert.
  const models::AlertTest byEnabled = FilterAlertsByEnabled(ctx.IsSet("enabled") ? ctx.String("enabled") : "all");
  const models::AlertTest bySeverity = FilterAlertsBySeverity(ctx.String("severity"));
  // The output takes each alert that passes as the answer is read; a
  // restarted answer starts it afresh.
  const std::string waitingText = i18n::T(
      "t_progress_waiting_alert_api",
      {{"Region", EntityNameColor(text::Visible(region), sdk::terminal::Stream::Err)}});
  // --limit: the first N alerts that pass the filters.
  const std::optional<std::size_t> limit = LimitOf(ctx);
  const AlertSource source = [&](const models::AlertVisitor& add, const std::function<void()>& restart) {
    WaitingSpinner waiting(showsProgress, waitingText);
    std::size_t added = 0;
    return api::GetAllAlerts(
        *commands.platform, region, doc.GUID, {}, messages,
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
    printed = PrintAlertListTable(ui, quiet, source);
  }
  if (!printed) return ReportFailure(ui, printed.error());
  return {};
}

}  // namespace monitoring::commands
