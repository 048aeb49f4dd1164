// The handshake records' names and version as text: for programs that list
// or match plugins by name; the plugin itself only sends its record.
// Declared with the records in the plugin runtime.

#include <optional>
#include <string>
#include <vector>

#include "sdk/plugin/metadata.hpp"

namespace monitoring::sdk::plugin {
namespace {

std::vector<std::string> Prepend(const std::string& name, const std::optional<std::vector<std::string>>& rest) {
  std::vector<std::string> names{name};
  if (rest) names.insert(names.end(), rest->begin(), rest->end());
  return names;
}

}  // namespace

std::string VersionType::String() const {
  return std::to_string(Major) + "." + std::to_string(Minor) + "." + std::to_string(Build);
}

std::vector<std::string> Namespace::NameAndAliases() const { return Prepend(Name, Aliases); }

std::vector<std::string> PluginMetadata::NameAndAliases() const { return Prepend(Name, Aliases); }

std::vector<std::string> Command::NameAndAliases() const {
  if ((!Aliases || Aliases->empty()) && !Alias.empty()) return {Name, Alias};
  return Prepend(Name, Aliases);
}

}  // namespace monitoring::sdk::plugin
