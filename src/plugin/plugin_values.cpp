/*
 * Builds the version string and the help data once each, as function-local statics, so every
 * caller shares the same two objects.
 */
#include "plugin/plugin_values.hpp"

#include "base/version.hpp"
#include "text/go_format.hpp"

namespace monitoring::plugin {

const std::string& PluginVersion() {
  static const std::string version = text::Format("%d.%d.%d", ProgramVersion().Major, ProgramVersion().Minor, ProgramVersion().Build);
  return version;
}

nlohmann::json& Help() {
  // Callers get a mutable reference, so a key one caller adds stays for every later caller.
  static nlohmann::json help = {{"PluginName", std::string(PluginName)}, {"Version", PluginVersion()}};
  return help;
}

}  // namespace monitoring::plugin
