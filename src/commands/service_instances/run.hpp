#pragma once
// service-instances: the account's monitoring instances as a table, a wide
// table, tab-separated lines or JSON.

#include "base/error.hpp"
#include "commands/command_table.hpp"
#include "commands/service_instances/options.hpp"

namespace monitoring::commands::service_instances {

// Lists as the options ask, after the session checks: the target scope
// resolved (flags, then what the host targets, else everything), the group's
// identifier looked up when one group is asked for, then every page.
Status Run(const Options& options, Deps& deps);

}  // namespace monitoring::commands::service_instances
