#pragma once
// The commands of the stand-in host `corvancloud`. Each answers the exit status.
#include <string>
#include <vector>

namespace monitoring::sandbox::host {

using Args = std::vector<std::string>;

int Login(const Args& args);
int Target(const Args& args);
int Logout(const Args& args);
// plugin install [-f] PATH, plugin list, plugin uninstall NAME, plugin show NAME.
int PluginInstall(const Args& args);
int PluginList(const Args& args);
int PluginUninstall(const Args& args);
int PluginShow(const Args& args);
// Replaces the process with the installed plugin that serves `word`; answers
// only when there is none or it cannot be started.
int RunPlugin(const std::string& word, const Args& args);

// CORVANCLOUD_PLUGIN_PATH: during development, the monitoring binary that
// `corvancloud monitoring` and `plugin show monitoring` use instead of the
// installed one, so a fresh build is tried without installing it.
std::string DevelopmentPluginPath();

}  // namespace monitoring::sandbox::host
