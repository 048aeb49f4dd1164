#pragma once
// alert list: the alerts of one instance, found by name in the target
// region, filtered by enabled state and severity.

#include "base/error.hpp"
#include "commands/command_table.hpp"
#include "commands/alert_list/options.hpp"

namespace monitoring::commands::alert_list {

// Finds the instance in the target region (the rule every command follows:
// --region, else the targeted region, else every region), then lists its
// alerts from the alert API of the instance's region.
Status Run(const Options& options, Deps& deps);

}  // namespace monitoring::commands::alert_list
