#pragma once
// alert list: the alerts of one instance, found by name in one region,
// filtered by enabled state and severity. Its definition is
// MonitoringCommands::GetAlertMetadata (the group alert with this one
// subcommand); the output lives in alert_output.hpp.

#include <vector>

#include "base/error.hpp"
#include "commands/command_table.hpp"
#include "sdk/cli/flag.hpp"

namespace monitoring::commands {

const std::vector<sdk::cli::Flag>& AlertListFlags();

Status AlertListAction(const MonitoringCommands& commands, sdk::cli::Context& context);

}  // namespace monitoring::commands
