#pragma once
// The command table: service-instances, platform-metrics-receiver and the
// group alert with its subcommand list. Each command keeps its definition
// (name, usage line, flags, help text ids) and its action in a file of its
// own; this table only puts them in order. The same table feeds the
// command-line application and, converted, the plugin's metadata.

#include <string>
#include <vector>

#include "base/error.hpp"
#include "sdk/cli/command.hpp"
#include "sdk/cli/context.hpp"
#include "sdk/plugin/context.hpp"
#include "sdk/terminal/ui.hpp"

namespace monitoring::api {
class Platform;
}

namespace monitoring::commands {

// The receiver of the command builders and actions. Both pointers are
// borrowed from the run (the UI, the plugin context and the road to the
// platform live until the process ends) and are null when the table is built
// only for the metadata or its help.
struct MonitoringCommands {
  sdk::terminal::UI* ui = nullptr;
  sdk::plugin::PluginContext* qv = nullptr;
  api::Platform* platform = nullptr;

  // Each is defined beside its action: service_instances.cpp,
  // platform_metrics_receiver.cpp, alert_list.cpp.
  sdk::cli::Command GetServiceInstancesMetadata() const;
  sdk::cli::Command GetServiceInstancesPlatformMetadata() const;
  sdk::cli::Command GetAlertMetadata() const;

  // "Incorrect usage. ..." and the help of the running command on standard
  // output, the reason on standard error; answers a usage error.
  // The framework calls it for flags it cannot parse, the actions for missing
  // or invalid values.
  Status OnUsageError(sdk::cli::Context& context, const Error& err, bool isSubcommand) const;
};

// What an action receives: the instance that built its command and the
// parsed command line. An error return ends the process with a failure
// status after the action has printed its own message.
using Action = Status (*)(const MonitoringCommands& commands, sdk::cli::Context& context);

// Binds `action` and the usage-error handler to the instance that built `command`.
void Bind(sdk::cli::Command& command, const MonitoringCommands& self, Action action);

// "corvancloud monitoring", the start of every usage line.
const std::string& CommandPrefix();

// The three top-level commands, in order.
std::vector<sdk::cli::Command> GetCLICommands(sdk::terminal::UI* ui, sdk::plugin::PluginContext* qv,
                                              api::Platform* platform = nullptr);

}  // namespace monitoring::commands
