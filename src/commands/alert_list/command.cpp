// alert list: the group alert and its one subcommand in the command table.
#include "commands/alert_list/options.hpp"
#include "commands/alert_list/run.hpp"
#include "commands/command_table.hpp"
#include "i18n/i18n.hpp"

namespace monitoring::commands {

sdk::cli::Command MonitoringCommands::GetAlertMetadata() const {
  using namespace alert_list;
  sdk::cli::Command command;
  command.Name = "alert";
  command.Category = std::string(PluginNameSpace);
  command.Description = i18n::T("t_alert_command_description");
  // Usage is the prefix, a space and "alert". The list's usage and its examples both start from
  // it, so it is set first.
  command.Usage = CommandPrefix() + " " + command.Name;

  sdk::cli::Command list;
  list.Name = "list";
  list.Description = i18n::T("t_alert_list_command_description");
  // kUsageOrder picks the table's flags by position, so the usage line names --region before
  // --output while Flags() keeps the table's order.
  list.Usage = command.Usage + " " + list.Name + OptionTable().Usage(kUsageOrder);
  list.Flags = OptionTable().Flags();
  const std::string self = command.Usage + " " + list.Name + " --name prod-monitor";
  list.Examples = {
      {i18n::T("t_example_alert_list_all"), self},
      {i18n::T("t_example_alert_list_filtered"), self + " --severity high,critical --enabled true"},
      {i18n::T("t_example_alert_list_json"), self + " --region eu-de -o json"},
  };
  // Pairs the subcommand with Parse, which reads Options from the parsed command line, and with
  // Run, which gets those Options.
  Bind(list, *this, &Parse, &Run);
  command.Subcommands = {std::move(list)};
  return command;
}

}  // namespace monitoring::commands
