#pragma once
// The monitoring plugin: its metadata, and the run of one command with the
// session checks (login, token renewal) before the command-line application
// dispatches to the commands.

#include <string>
#include <vector>

#include "base/error.hpp"
#include "sdk/cli/app.hpp"
#include "sdk/plugin/runtime.hpp"
#include "sdk/terminal/ui.hpp"

namespace monitoring::plugin {

class Monitoring final : public sdk::plugin::Plugin {
 public:
  sdk::plugin::PluginMetadata GetMetadata() override;
  // Runs with the console UI; ends the process with status 1 when the
  // command's action failed.
  void Run(sdk::plugin::PluginContext& context, const std::vector<std::string>& args) override;
};

// The work of Run over a given UI. An error means exit status 1; logged out,
// a refused renewal, help, usage errors and unknown commands are no error.
Status RunWithUI(sdk::terminal::UI& ui, sdk::plugin::PluginContext& context, const std::vector<std::string>& args);

// The application over the command table, the help layouts and the
// unknown-command handler, writing to the UI's writer.
sdk::cli::App createNewApp(sdk::terminal::UI& ui, sdk::plugin::PluginContext& context);

}  // namespace monitoring::plugin
