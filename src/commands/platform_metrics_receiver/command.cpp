// platform-metrics-receiver: its place in the command table.
#include "commands/command_table.hpp"
#include "commands/platform_metrics_receiver/options.hpp"
#include "commands/platform_metrics_receiver/run.hpp"
#include "i18n/i18n.hpp"

namespace monitoring::commands {

// The usage line and the flags both come from OptionTable, so they name the same options in the
// same order.
sdk::cli::Command MonitoringCommands::GetPlatformMetricsReceiverMetadata() const {
  using namespace platform_metrics_receiver;
  sdk::cli::Command command;
  command.Name = "platform-metrics-receiver";
  command.Category = std::string(PluginNameSpace);
  command.Description = i18n::T("t_service_instances_platform_command_description");
  command.Usage = CommandPrefix() + " " + command.Name + OptionTable().Usage();
  command.Flags = OptionTable().Flags();
  // Every example runs the same invocation on one instance name; the dry-run and JSON examples
  // only add flags to it.
  const std::string self = CommandPrefix() + " " + command.Name + " --name dev-monitor";
  command.Examples = {
      {i18n::T("t_example_receiver_ask"), self},
      {i18n::T("t_example_receiver_dry_run"), self + " --dry-run"},
      {i18n::T("t_example_receiver_json"), self + " --yes -o json"},
  };
  Bind(command, *this, &Parse, &Run);
  return command;
}

}  // namespace monitoring::commands
