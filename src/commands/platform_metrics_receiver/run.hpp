#pragma once
// platform-metrics-receiver: makes one instance the receiver of the
// platform's metrics, asking before the role is taken from another instance.

#include "base/error.hpp"
#include "commands/command_table.hpp"
#include "commands/platform_metrics_receiver/options.hpp"

namespace monitoring::commands::platform_metrics_receiver {

// Finds the named instance in the target region (the rule every command
// follows), then hands the role over as the options say.
Status Run(const Options& options, Deps& deps);

}  // namespace monitoring::commands::platform_metrics_receiver
