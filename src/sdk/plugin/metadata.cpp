#include "sdk/plugin/metadata.hpp"

#include "text/json_parse.hpp"
#include "text/json_text.hpp"

namespace monitoring::sdk::plugin {
namespace {

using nlohmann::ordered_json;

std::vector<std::string> Prepend(const std::string& name, const std::optional<std::vector<std::string>>& rest) {
  std::vector<std::string> names{name};
  if (rest) names.insert(names.end(), rest->begin(), rest->end());
  return names;
}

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

// Decoding: nlohmann's get<> throws on a type mismatch; Decode catches it.
template <class T>
void Read(const nlohmann::json& object, const char* key, T& target) {
  const auto it = object.find(key);
  if (it != object.end() && !it->is_null()) target = it->get<T>();
}

// Throws a type error unless j is an object.
void RequireObject(const nlohmann::json& j) { (void)j.get_ref<const nlohmann::json::object_t&>(); }

VersionType VersionFrom(const nlohmann::json& j) {
  RequireObject(j);
  VersionType v;
  Read(j, "Major", v.Major);
  Read(j, "Minor", v.Minor);
  Read(j, "Build", v.Build);
  return v;
}

template <class T, class F>
void ReadList(const nlohmann::json& object, const char* key, std::optional<std::vector<T>>& target, F convert) {
  const auto it = object.find(key);
  if (it == object.end() || it->is_null()) return;
  target.emplace();
  for (const auto& item : it->get_ref<const nlohmann::json::array_t&>()) target->push_back(convert(item));
}

std::string StringFrom(const nlohmann::json& j) { return j.get<std::string>(); }

Namespace NamespaceFrom(const nlohmann::json& j) {
  RequireObject(j);
  Namespace n;
  Read(j, "ParentName", n.ParentName);
  Read(j, "Name", n.Name);
  ReadList(j, "Aliases", n.Aliases, StringFrom);
  Read(j, "Description", n.Description);
  Read(j, "Stage", n.Stage);
  return n;
}

Flag FlagFrom(const nlohmann::json& j) {
  RequireObject(j);
  Flag f;
  Read(j, "Name", f.Name);
  Read(j, "Description", f.Description);
  Read(j, "HasValue", f.HasValue);
  Read(j, "Hidden", f.Hidden);
  return f;
}

Command CommandFrom(const nlohmann::json& j) {
  RequireObject(j);
  Command c;
  Read(j, "Namespace", c.Namespace);
  Read(j, "Name", c.Name);
  Read(j, "Alias", c.Alias);
  ReadList(j, "Aliases", c.Aliases, StringFrom);
  Read(j, "Description", c.Description);
  Read(j, "Usage", c.Usage);
  ReadList(j, "Flags", c.Flags, FlagFrom);
  Read(j, "Hidden", c.Hidden);
  Read(j, "Stage", c.Stage);
  return c;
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

nlohmann::ordered_json ToJSON(const PluginMetadata& m) {
  ordered_json out;
  out["Name"] = m.Name;
  out["Aliases"] = Strings(m.Aliases);
  out["Version"] = VersionToJSON(m.Version);
  out["MinCliVersion"] = VersionToJSON(m.MinCliVersion);
  out["Namespaces"] = ListToJSON(m.Namespaces, NamespaceToJSON);
  out["Commands"] = ListToJSON(m.Commands, CommandToJSON);
  out["SDKVersion"] = VersionToJSON(m.SDKVersion);
  out["DelegateBashCompletion"] = m.DelegateBashCompletion;
  return out;
}

std::string EncodeMetadataJSON(const PluginMetadata& metadata) { return text::ToJSONText(ToJSON(metadata)); }

Result<PluginMetadata> DecodeMetadataJSON(std::string_view text) {
  const auto parsed = text::ParseJSON(text);
  if (!parsed || !parsed->is_object()) return Fail("plugin metadata is not a JSON object", ErrorKind::Decode);
  const nlohmann::json& j = *parsed;
  try {
    PluginMetadata m;
    Read(j, "Name", m.Name);
    ReadList(j, "Aliases", m.Aliases, StringFrom);
    if (j.contains("Version")) m.Version = VersionFrom(j.at("Version"));
    if (j.contains("MinCliVersion")) m.MinCliVersion = VersionFrom(j.at("MinCliVersion"));
    ReadList(j, "Namespaces", m.Namespaces, NamespaceFrom);
    ReadList(j, "Commands", m.Commands, CommandFrom);
    if (j.contains("SDKVersion")) m.SDKVersion = VersionFrom(j.at("SDKVersion"));
    Read(j, "DelegateBashCompletion", m.DelegateBashCompletion);
    return m;
  } catch (const nlohmann::json::exception& e) {
    return Fail(std::string("plugin metadata: ") + e.what(), ErrorKind::Decode);
  }
}

}  // namespace monitoring::sdk::plugin
