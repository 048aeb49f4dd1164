#pragma once
// The command table: service-instances, platform-metrics-receiver and the
// group alert with its subcommand list. Each command lives in a folder of
// its own (commands/<command>/): options.hpp holds its flags and the
// Options they give, command.cpp its definition, run.cpp what it does. This
// table only puts them in order and runs each: the options are parsed once
// from the command line, then the command's Run gets them and its Deps. The
// same table feeds the command-line application and, converted, the
// plugin's metadata.

#include <string>
#include <string_view>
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

// The command table keeps its own copy of the plugin's name.
inline constexpr std::string_view PluginName = "monitoring";
inline constexpr std::string_view PluginNameSpace = PluginName;

// What a command's Run works with: where it prints, the host session it
// reads the targets from, and the road to the platform with its settings
// (the progress style among them).
struct Deps {
  sdk::terminal::UI& ui;
  sdk::plugin::PluginContext& session;
  api::Platform& platform;
};

// The receiver of the command builders. The pointers are borrowed from the
// run (the UI, the session and the road to the platform live until the
// process ends) and are null when the table is built only for the metadata
// or its help.
struct MonitoringCommands {
  sdk::terminal::UI* ui = nullptr;
  sdk::plugin::PluginContext* session = nullptr;
  api::Platform* platform = nullptr;

  // Each is defined in its command's folder (command.cpp).
  sdk::cli::Command GetServiceInstancesMetadata() const;
  sdk::cli::Command GetPlatformMetricsReceiverMetadata() const;
  sdk::cli::Command GetAlertMetadata() const;

  // "Incorrect usage. ..." and the help of the running command on standard
  // output, the reason on standard error; answers a usage error.
  // The framework calls it for flags it cannot parse or check.
  Status OnUsageError(sdk::cli::Context& context, const Error& err, bool isSubcommand) const;
};

// Makes `command` run `run` on the options `parse` reads from the command
// line, with the Deps of `self`, and hands its usage errors to `self`.
template <class Options>
void Bind(sdk::cli::Command& command, const MonitoringCommands& self, Options (*parse)(const sdk::cli::Context&),
          Status (*run)(const Options&, Deps&));

// "corvancloud monitoring", the start of every usage line.
const std::string& CommandPrefix();

// The three top-level commands, in order.
std::vector<sdk::cli::Command> GetCLICommands(sdk::terminal::UI* ui, sdk::plugin::PluginContext* session,
                                              api::Platform* platform = nullptr);

// Whether the command line asks for machine output (--output json or tsv):
// standard output then holds the data and nothing else.
bool MachineOutput(const sdk::cli::Context& ctx);

// The action of a bound command, apart from what the options are.
namespace detail {
void BeforeRun(const MonitoringCommands& self);
sdk::cli::UsageErrorFunc UsageErrorHandler(const MonitoringCommands& self);
}  // namespace detail

template <class Options>
void Bind(sdk::cli::Command& command, const MonitoringCommands& self, Options (*parse)(const sdk::cli::Context&),
          Status (*run)(const Options&, Deps&)) {
  command.Action = [self, parse, run](sdk::cli::Context& context) -> Status {
    detail::BeforeRun(self);
    const Options options = parse(context);
    Deps deps{*self.ui, *self.session, *self.platform};
    return run(options, deps);
  };
  command.OnUsageError = detail::UsageErrorHandler(self);
}

}  // namespace monitoring::commands
