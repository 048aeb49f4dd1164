#pragma once
// platform-metrics-receiver: makes one instance the receiver of the
// platform's metrics, asking before the role is taken from another instance.
// Its definition is MonitoringCommands::GetServiceInstancesPlatformMetadata.

#include <vector>

#include "base/error.hpp"
#include "commands/command_table.hpp"
#include "sdk/cli/flag.hpp"

namespace monitoring::commands {

const std::vector<sdk::cli::Flag>& ServiceInstancesPlatformFlags();

Status ServiceInstancesPlatformAction(const MonitoringCommands& commands, sdk::cli::Context& context);

}  // namespace monitoring::commands
