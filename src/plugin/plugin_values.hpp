#pragma once
// The plugin's name, namespace and version, and the data of its help and
// unknown-command texts.

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace monitoring::plugin {

inline constexpr std::string_view PluginName = "monitoring";
inline constexpr std::string_view PluginNameSpace = PluginName;
const std::string& PluginVersion();  // "MAJOR.MINOR.BUILD" of the project's version

// "PluginName" and "Version"; the unknown-command handler adds "Command".
nlohmann::json& Help();

}  // namespace monitoring::plugin
