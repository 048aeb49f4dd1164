// Entry of the monitoring plugin: set up the process-wide values, then hand
// the arguments to the runtime with the plugin object.
#include "plugin/monitoring.hpp"
#include "plugin/startup.hpp"

int main(int argc, char** argv) {
  monitoring::plugin::InitProcess();
  monitoring::plugin::Monitoring plugin;
  monitoring::sdk::plugin::Start(plugin, argc, argv);
  return 0;
}
