#include "sdk_surface/configuration/plugin_paths.hpp"

#include "sdk/configuration/paths.hpp"

namespace monitoring::sdk::configuration {

std::string PluginRepoDir() { return JoinPath(ConfigDir(), "plugins"); }
std::string PluginDir(const std::string& pluginName) { return JoinPath(PluginRepoDir(), pluginName); }

}  // namespace monitoring::sdk::configuration
