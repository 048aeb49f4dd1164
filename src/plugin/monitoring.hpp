#pragma once
// The monitoring plugin: its metadata, and the run of one command with the
// session checks (login, token renewal) before the command-line application
// dispatches to the commands.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "api/platform.hpp"
#include "base/environment.hpp"
#include "base/error.hpp"
#include "sdk/cli/app.hpp"
#include "sdk/plugin/runtime.hpp"
#include "sdk/session/session_check.hpp"
#include "sdk/terminal/ui.hpp"

namespace monitoring::plugin {

class Monitoring final : public sdk::plugin::Plugin {
 public:
  sdk::plugin::PluginMetadata GetMetadata() override;
  // Runs with the console UI; ends the process with the status ExitStatus
  // gives for the outcome when that is not 0.
  void Run(sdk::plugin::PluginContext& context, const std::vector<std::string>& args) override;
};

// What a run is handed besides the host session and its arguments: the UI
// it speaks through (whose error stream also takes a "true" trace), the
// environment its settings are read from and, when given, the transport
// every request goes out on instead of the one made from the settings.
// Run hands over the process's own; the in-process tests hand memory ones,
// so that they run exactly what the installed program runs.
struct RunParts {
  sdk::terminal::UI& ui;
  Environment environment;
  std::shared_ptr<http::Transport> transport = nullptr;
};

// One run of the plugin: the settings read once (ReadSettings), the platform
// and its transport (the session's token renewal goes out on it too), the
// session's secrets held, the trace, then the application. Help and version
// need no session; a command's action runs only after the session check
// (sdk::session::CheckSession on the context's host session). The colour
// decisions are the caller's: they belong to the process's terminals.
Status RunCommand(sdk::plugin::PluginContext& context, const std::vector<std::string>& args, const RunParts& parts);

// The exit status of a run's outcome, for people and scripts alike:
//   0  done (also help, version, a declined confirmation)
//   1  a command failed (its "FAILED" block is on standard error)
//   2  a usage error or an unknown command (the reason is on standard error)
//   4  not logged in, or the stored login was refused: run `corvancloud login`
// An unreadable host configuration and an interrupted hidden read end the
// process with 2 where they happen.
int ExitStatus(const Status& outcome);

// Answers the session check before a command's action runs.
using SessionCheck = std::function<sdk::session::SessionCheck()>;

// The application over the command table, the help layouts and the
// unknown-command handler, writing to the UI's writer. Without a platform
// the commands can show their help but not run; without a session check
// their actions run on the session as it is.
sdk::cli::App createNewApp(sdk::terminal::UI& ui, sdk::plugin::PluginContext& context,
                           api::Platform* platform = nullptr, SessionCheck checkSession = nullptr);

}  // namespace monitoring::plugin
