// Entry of the monitoring plugin: set up the process-wide values, then hand
// the arguments to the runtime with the plugin object.
#include "plugin/monitoring.hpp"
#include "plugin/startup.hpp"

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  auto host = monitoring::plugin::InitProcess(args);
  monitoring::plugin::Monitoring plugin;
  monitoring::sdk::plugin::StartWithArgs(plugin, args, std::move(host));
  return 0;
}
