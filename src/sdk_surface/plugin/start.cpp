// The process entry over argc and argv: for plugins whose main() hands the
// runtime its arguments as they came; the plugin's own main() builds the
// argument list itself. Declared in the plugin runtime.

#include <string>
#include <vector>

#include "sdk/plugin/runtime.hpp"

namespace monitoring::sdk::plugin {

void Start(Plugin& plugin, int argc, const char* const* argv,
           std::shared_ptr<configuration::ReadWriter> repository) {
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
  StartWithArgs(plugin, args, std::move(repository));
}

}  // namespace monitoring::sdk::plugin
