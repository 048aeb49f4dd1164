// service-instances: its place in the command table.
#include "commands/command_table.hpp"
#include "commands/service_instances/options.hpp"
#include "commands/service_instances/run.hpp"
#include "i18n/i18n.hpp"

namespace monitoring::commands {

sdk::cli::Command MonitoringCommands::GetServiceInstancesMetadata() const {
  using namespace service_instances;
  sdk::cli::Command command;
  command.Name = "service-instances";
  command.Category = std::string(PluginNameSpace);
  command.Description = i18n::T("t_service_instances_command_description");
  // The usage line follows the option table, so it names the flags in their help order.
  command.Usage = CommandPrefix() + " " + command.Name + OptionTable().Usage();
  command.Flags = OptionTable().Flags();
  // Parses the context and runs Check, so --region with --all-regions (or -g with
  // --all-resource-groups) is refused before Run.
  command.CheckFlags = [](const sdk::cli::Context& ctx) { return Check(Parse(ctx)); };
  // The command line the examples share, e.g. the prefix, "service-instances", then that example's
  // flags.
  const std::string self = CommandPrefix() + " " + command.Name;
  command.Examples = {
      {i18n::T("t_example_service_instances_targeted"), self},
      {i18n::T("t_example_service_instances_everywhere"), self + " --all-regions --all-resource-groups -o wide"},
      {i18n::T("t_example_service_instances_json"), self + " --region eu-de -g Default -o json --limit 100"},
  };
  Bind(command, *this, &Parse, &Run);
  return command;
}

}  // namespace monitoring::commands
