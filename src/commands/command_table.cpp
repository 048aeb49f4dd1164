#include "commands/command_table.hpp"

#include "commands/actions.hpp"
#include "commands/flags.hpp"
#include "commands/usage.hpp"
#include "i18n/i18n.hpp"
#include "sdk/cli/help.hpp"

namespace monitoring::commands {
namespace {

using sdk::cli::Command;
using sdk::cli::Context;

const std::string& commandPrefix() {
  static const std::string prefix = "corvancloud " + std::string(PluginName);
  return prefix;
}

// Binds an action and the usage-error handler to the instance that built the command.
void bind(Command& command, const MonitoringCommands& self,
          Status (*action)(const MonitoringCommands&, Context&)) {
  command.Action = [self, action](Context& context) { return action(self, context); };
  command.OnUsageError = [self](Context& context, const Error& err, bool isSubcommand) {
    return self.OnUsageError(context, err, isSubcommand);
  };
}

Command alertListCommand(const MonitoringCommands& self) {
  const auto& u = Usages();
  Command list;
  list.Name = "list";
  list.Description = i18n::T("t_alert_list_command_description");
  list.Usage = commandPrefix() + u.AlertCommandUsage + u.AlertListCommandUsage + u.InstanceNameUsage +
               u.SeverityUsage + u.EnabledUsage + u.RegionUsage + u.OutputUsage;
  list.Flags = AlertListFlags();
  bind(list, self, &AlertListAction);
  return list;
}

}  // namespace

Command MonitoringCommands::GetServiceInstancesMetadata() const {
  const auto& u = Usages();
  Command command;
  command.Name = "service-instances";
  command.Category = std::string(PluginNameSpace);
  command.Description = i18n::T("t_service_instances_command_description");
  command.Usage = commandPrefix() + u.ServiceInstancesCommandUsage + u.RegionUsage + u.AllRegionsUsage +
                  u.ResourceGroupUsage + u.AllResourceGroupsUsage + u.QuietUsage + u.OutputUsage;
  command.Flags = ListServiceInstancesFlags();
  bind(command, *this, &ServiceInstancesAction);
  return command;
}

Command MonitoringCommands::GetServiceInstancesPlatformMetadata() const {
  const auto& u = Usages();
  Command command;
  command.Name = "platform-metrics-receiver";
  command.Category = std::string(PluginNameSpace);
  command.Description = i18n::T("t_service_instances_platform_command_description");
  command.Usage =
      commandPrefix() + u.ServiceInstancesPlatformCommandUsage + u.InstanceNameUsage + u.RegionUsage + u.ForceUsage;
  command.Flags = ServiceInstancesPlatformFlags();
  bind(command, *this, &ServiceInstancesPlatformAction);
  return command;
}

Command MonitoringCommands::GetAlertMetadata() const {
  Command command;
  command.Name = "alert";
  command.Category = std::string(PluginNameSpace);
  command.Description = i18n::T("t_alert_command_description");
  command.Usage = commandPrefix() + Usages().AlertCommandUsage;
  command.Subcommands = {alertListCommand(*this)};
  return command;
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

std::vector<Command> GetCLICommands(sdk::terminal::UI* ui, sdk::plugin::PluginContext* qv) {
  return {MonitoringCommands{ui, qv}.GetServiceInstancesMetadata(),
          MonitoringCommands{ui, qv}.GetServiceInstancesPlatformMetadata(),
          MonitoringCommands{ui, qv}.GetAlertMetadata()};
}

}  // namespace monitoring::commands
