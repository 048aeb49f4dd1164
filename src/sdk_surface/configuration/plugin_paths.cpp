/*
 * Builds plugin folder paths by joining "plugins" onto ConfigDir, then a plugin's name under that.
 */
#include "sdk_surface/configuration/plugin_paths.hpp"

#include "sdk/configuration/paths.hpp"

namespace monitoring::sdk::configuration {

std::string PluginRepoDir(const Environment& environment) { return JoinPath(ConfigDir(environment), "plugins"); }
std::string PluginDir(const std::string& pluginName, const Environment& environment) {
  return JoinPath(PluginRepoDir(environment), pluginName);
}

}  // namespace monitoring::sdk::configuration
