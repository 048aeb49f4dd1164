#pragma once
// The commands of the stand-in host `corvancloud`. Each answers the exit status.
#include <string>
#include <vector>

namespace monitoring::sandbox::host {

using Args = std::vector<std::string>;

int Login(const Args& args);
int Target(const Args& args);
int Logout(const Args& args);
int PluginShow(const Args& args);
// Replaces the process with the plugin; answers only when that fails.
int RunPlugin(const Args& args);

// build/monitoring beside this program, or CORVANCLOUD_PLUGIN_PATH.
std::string PluginPath();

}  // namespace monitoring::sandbox::host
