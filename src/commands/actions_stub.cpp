// Placeholder bodies of the three actions until their real implementations
// land; each fails plainly so that nobody mistakes them for working commands.
#include "commands/actions.hpp"

namespace monitoring::commands {
namespace {

Status notAvailable(const MonitoringCommands& commands) {
  if (commands.ui) commands.ui->Failed("not available yet");
  return Fail("not available yet");
}

}  // namespace

Status ServiceInstancesAction(const MonitoringCommands& commands, sdk::cli::Context&) {
  return notAvailable(commands);
}

Status ServiceInstancesPlatformAction(const MonitoringCommands& commands, sdk::cli::Context&) {
  return notAvailable(commands);
}

Status AlertListAction(const MonitoringCommands& commands, sdk::cli::Context&) { return notAvailable(commands); }

}  // namespace monitoring::commands
