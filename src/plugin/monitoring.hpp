#pragma once
// The monitoring plugin: its metadata, and the run of one command with the
// session checks (login, token renewal) before the command-line application
// dispatches to the commands.

#include <string>
#include <vector>

#include "api/platform.hpp"
#include "base/error.hpp"
#include "sdk/cli/app.hpp"
#include "sdk/plugin/runtime.hpp"
#include "sdk/terminal/ui.hpp"

namespace monitoring::plugin {

class Monitoring final : public sdk::plugin::Plugin {
 public:
  sdk::plugin::PluginMetadata GetMetadata() override;
  // Runs with the console UI; ends the process with the status ExitStatus
  // gives for the outcome when that is not 0.
  void Run(sdk::plugin::PluginContext& context, const std::vector<std::string>& args) override;
};

// The work of Run over a given UI, with the commands' calls going through
// `platform`. Help and version need no session; a command's action runs only
// after the session check (login, renewal).
Status RunWithUI(sdk::terminal::UI& ui, sdk::plugin::PluginContext& context, api::Platform& platform,
                 const std::vector<std::string>& args);

// The exit status of a run's outcome, for people and scripts alike:
//   0  done (also help, version, a declined confirmation)
//   1  a command failed (its "FAILED" block is on standard error)
//   2  a usage error or an unknown command (the reason is on standard error)
//   4  not logged in, or the stored login was refused: run `corvancloud login`
// An unreadable host configuration and an interrupted hidden read end the
// process with 2 where they happen.
int ExitStatus(const Status& outcome);

// The application over the command table, the help layouts and the
// unknown-command handler, writing to the UI's writer. Without a platform
// the commands can show their help but not run.
sdk::cli::App createNewApp(sdk::terminal::UI& ui, sdk::plugin::PluginContext& context,
                           api::Platform* platform = nullptr);

}  // namespace monitoring::plugin
