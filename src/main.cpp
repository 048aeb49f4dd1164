// Entry of the monitoring plugin: set up the process-wide values, then hand
// the arguments to the runtime with the plugin object.
#include "os/environment.hpp"
#include "plugin/monitoring.hpp"
#include "plugin/startup.hpp"

int main(int argc, char** argv) {
  // UTF-8 on every system (Windows hands them over from the wide command line).
  const std::vector<std::string> args = monitoring::os::Arguments(argc, argv);
  auto host = monitoring::plugin::InitProcess(args);
  monitoring::plugin::Monitoring plugin;
  monitoring::sdk::plugin::StartWithArgs(plugin, args, std::move(host));
  return 0;
}
