#include "commands/command_table.hpp"

#include "commands/usage.hpp"
#include "i18n/i18n.hpp"
#include "sdk/cli/help.hpp"

namespace monitoring::commands {

using sdk::cli::Command;
using sdk::cli::Context;

const std::string& CommandPrefix() {
  static const std::string prefix = "corvancloud " + std::string(PluginName);
  return prefix;
}

void Bind(Command& command, const MonitoringCommands& self, Action action) {
  command.Action = [self, action](Context& context) { return action(self, context); };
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
