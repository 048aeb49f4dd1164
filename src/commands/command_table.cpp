#include "commands/command_table.hpp"

#include <any>

#include "api/platform.hpp"
#include "commands/flags.hpp"
#include "commands/retry_notes.hpp"
#include "i18n/i18n.hpp"
#include "sdk/cli/flag_set.hpp"
#include "sdk/cli/help.hpp"

namespace monitoring::commands {

using sdk::cli::Command;
using sdk::cli::Context;

const std::string& CommandPrefix() {
  static const std::string prefix = "corvancloud " + std::string(PluginName);
  return prefix;
}

namespace detail {

void BeforeRun(const MonitoringCommands& self) {
  // The live line and the failure block hear of the retries.
  if (self.platform) self.platform->WatchRetries(&HearRetry);
}

sdk::cli::UsageErrorFunc UsageErrorHandler(const MonitoringCommands& self) {
  return [self](Context& context, const Error& err, bool isSubcommand) {
    return self.OnUsageError(context, err, isSubcommand);
  };
}

}  // namespace detail

Status MonitoringCommands::OnUsageError(Context& context, const Error& err, bool) const {
  if (ui) ui->Say(i18n::T("t_incorrect_usage"));
  if (const Command* command = context.GetCommand()) {
    (void)sdk::cli::ShowCommandHelp(context, command->Name);  // the usage error is the outcome
  } else {
    (void)sdk::cli::ShowAppHelp(context);
  }
  // Standard output keeps the sentence and the help people know; the parser's
  // own reason goes to the error stream, one line, for whoever wants to know
  // what exactly was wrong.
  if (ui) {
    ui->ErrWriter() << err.message << '\n';
    // A mistyped flag gets the hint a mistyped command gets.
    const auto* undefined = std::any_cast<sdk::cli::UndefinedFlag>(&err.payload);
    if (const Command* command = context.GetCommand(); undefined && command) {
      if (const std::string closest = sdk::cli::ClosestFlagName(command->Flags, undefined->name); !closest.empty()) {
        ui->ErrWriter() << i18n::T("t_flag_did_you_mean", {{"Flag", closest}}) << '\n';
      }
    }
    ui->ErrWriter().flush();
  }
  return Fail(Error(err.message, ErrorKind::Usage));
}

std::vector<Command> GetCLICommands(sdk::terminal::UI* ui, sdk::plugin::PluginContext* session,
                                    api::Platform* platform) {
  const MonitoringCommands commands{ui, session, platform};
  return {commands.GetServiceInstancesMetadata(), commands.GetPlatformMetricsReceiverMetadata(),
          commands.GetAlertMetadata()};
}

bool MachineOutput(const Context& ctx) {
  // Every command that has --output names it so, through the shared flag.
  static const std::string output = OutputFlag().Names().front();
  const std::string value = ctx.String(output);
  return value == "json" || value == "tsv";
}

}  // namespace monitoring::commands
