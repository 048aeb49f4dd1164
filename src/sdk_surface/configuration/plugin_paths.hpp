#pragma once
// Where plugins keep files of their own: a folder per plugin under the host
// configuration directory. This plugin keeps none.

#include <string>

namespace monitoring::sdk::configuration {

// ConfigDir()/plugins
std::string PluginRepoDir();
// PluginRepoDir()/<pluginName>
std::string PluginDir(const std::string& pluginName);

}  // namespace monitoring::sdk::configuration
