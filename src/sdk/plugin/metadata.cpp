/*
 * Converts the handshake records into ordered JSON, with one helper per record type, each writing
 * its keys in field order. ToJSON nests the helpers' results, and EncodeMetadataJSON turns the
 * whole into text.
 */
#include "sdk/plugin/metadata.hpp"

#include "text/json_text.hpp"

namespace monitoring::sdk::plugin {
namespace {

using nlohmann::ordered_json;

// An absent list becomes JSON null and a present but empty one becomes [], which keeps the
// difference the host reads; items are converted in their order.
template <class T, class F>
ordered_json ListToJSON(const std::optional<std::vector<T>>& list, F convert) {
  if (!list) return nullptr;
  ordered_json out = ordered_json::array();
  for (const auto& item : *list) out.push_back(convert(item));
  return out;
}

ordered_json Strings(const std::optional<std::vector<std::string>>& list) {
  return ListToJSON(list, [](const std::string& s) { return ordered_json(s); });
}

ordered_json VersionToJSON(const VersionType& v) {
  // Every field is written even when zero, so a default version gives
  // {"Major":0,"Minor":0,"Build":0}.
  ordered_json out;
  out["Major"] = v.Major;
  out["Minor"] = v.Minor;
  out["Build"] = v.Build;
  return out;
}

ordered_json NamespaceToJSON(const Namespace& n) {
  ordered_json out;
  out["ParentName"] = n.ParentName;
  out["Name"] = n.Name;
  out["Aliases"] = Strings(n.Aliases);
  out["Description"] = n.Description;
  out["Stage"] = n.Stage;
  return out;
}

ordered_json FlagToJSON(const Flag& f) {
  ordered_json out;
  out["Name"] = f.Name;
  out["Description"] = f.Description;
  out["HasValue"] = f.HasValue;
  out["Hidden"] = f.Hidden;
  return out;
}

ordered_json CommandToJSON(const Command& c) {
  ordered_json out;
  out["Namespace"] = c.Namespace;
  out["Name"] = c.Name;
  out["Alias"] = c.Alias;
  out["Aliases"] = Strings(c.Aliases);
  out["Description"] = c.Description;
  out["Usage"] = c.Usage;
  out["Flags"] = ListToJSON(c.Flags, FlagToJSON);
  out["Hidden"] = c.Hidden;
  out["Stage"] = c.Stage;
  return out;
}

}  // namespace

nlohmann::ordered_json ToJSON(const PluginMetadata& m) {
  ordered_json out;
  out["Name"] = m.Name;
  out["Aliases"] = Strings(m.Aliases);
  out["Version"] = VersionToJSON(m.Version);
  out["MinCliVersion"] = VersionToJSON(m.MinCliVersion);
  out["Namespaces"] = ListToJSON(m.Namespaces, NamespaceToJSON);
  out["Commands"] = ListToJSON(m.Commands, CommandToJSON);
  // Written as held; the runtime's fillMetadata sets this field before MetadataAnswer encodes the
  // record.
  out["SDKVersion"] = VersionToJSON(m.SDKVersion);
  out["DelegateBashCompletion"] = m.DelegateBashCompletion;
  return out;
}

std::string EncodeMetadataJSON(const PluginMetadata& metadata) { return text::ToJSONText(ToJSON(metadata)); }

}  // namespace monitoring::sdk::plugin
