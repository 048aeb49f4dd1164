#pragma once
// Where plugins keep files of their own: a folder per plugin under the host
// configuration directory. This plugin keeps none.

#include <string>

#include "sdk/configuration/env.hpp"

namespace monitoring::sdk::configuration {

// ConfigDir()/plugins
std::string PluginRepoDir(const Environment& environment = ProcessEnvironment());
// PluginRepoDir()/<pluginName>
std::string PluginDir(const std::string& pluginName, const Environment& environment = ProcessEnvironment());

}  // namespace monitoring::sdk::configuration
