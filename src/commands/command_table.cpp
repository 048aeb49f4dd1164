#include "commands/command_table.hpp"

#include <any>

#include "api/platform.hpp"
#include "commands/retry_notes.hpp"
#include "commands/usage.hpp"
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

void Bind(Command& command, const MonitoringCommands& self, Action action) {
  command.Action = [self, action](Context& context) {
    // The live line and the failure block hear of the retries.
    if (self.platform) self.platform->WatchRetries(&HearRetry);
    return action(self, context);
  };
  command.OnUsageError = [self](Context& context, const Error& err, bool isSubcommand) {
    return self.OnUsageError(context, err, isSubcommand);
  };
}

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

std::vector<Command> GetCLICommands(sdk::terminal::UI* ui, sdk::plugin::PluginContext* qv, api::Platform* platform) {
  return {MonitoringCommands{ui, qv, platform}.GetServiceInstancesMetadata(),
          MonitoringCommands{ui, qv, platform}.GetServiceInstancesPlatformMetadata(),
          MonitoringCommands{ui, qv, platform}.GetAlertMetadata()};
}

}  // namespace monitoring::commands
