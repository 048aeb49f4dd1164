#pragma once
// The actions bound to the commands. Each receives the MonitoringCommands
// instance of its command (the run's UI and plugin context) and the parsed
// command line; an error return makes the process end with exit status 1
// after the action has printed its own message.

#include "base/error.hpp"
#include "commands/command_table.hpp"
#include "sdk/cli/context.hpp"

namespace monitoring::commands {

Status ServiceInstancesAction(const MonitoringCommands& commands, sdk::cli::Context& context);
Status ServiceInstancesPlatformAction(const MonitoringCommands& commands, sdk::cli::Context& context);
Status AlertListAction(const MonitoringCommands& commands, sdk::cli::Context& context);

}  // namespace monitoring::commands
