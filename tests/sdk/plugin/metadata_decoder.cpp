/*
 * Decodes the plugin metadata JSON back into a PluginMetadata using nlohmann's JSON types.
 * DecodeMetadataJSON parses the text, requires an object, and fills each member through small
 * readers. Read handles scalars and ReadList handles optional lists, while VersionFrom,
 * NamespaceFrom, CommandFrom and FlagFrom handle nested objects. Any type mismatch throws inside a
 * reader and becomes one Decode error carrying nlohmann's message.
 */
#include "sdk/plugin/metadata_decoder.hpp"

#include <nlohmann/json.hpp>

#include "text/json_parse.hpp"

namespace monitoring::sdk::plugin::testing {
namespace {

// nlohmann's get<> throws on a type mismatch; DecodeMetadataJSON catches it.
template <class T>
void Read(const nlohmann::json& object, const char* key, T& target) {
  const auto it = object.find(key);
  // A missing or null key leaves the target at its default, so a null Name decodes like an absent
  // one.
  if (it != object.end() && !it->is_null()) target = it->get<T>();
}

// Throws a type error unless j is an object.
void RequireObject(const nlohmann::json& j) { (void)j.get_ref<const nlohmann::json::object_t&>(); }

// A present value that is not an object, such as a Version given as a string, throws in
// RequireObject.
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
  // An absent or null list leaves the optional empty, while [] engages it with no elements. This
  // keeps the null and empty cases that the encoder writes apart.
  if (it == object.end() || it->is_null()) return;
  target.emplace();
  // A non-array value throws from get_ref. Each element goes through convert, which throws for an
  // element of the wrong type, such as the number in a Commands list of [1].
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

Result<PluginMetadata> DecodeMetadataJSON(std::string_view text) {
  const auto parsed = text::ParseJSON(text);
  if (!parsed || !parsed->is_object()) return Fail("plugin metadata is not a JSON object", ErrorKind::Decode);
  const nlohmann::json& j = *parsed;
  try {
    PluginMetadata m;
    Read(j, "Name", m.Name);
    ReadList(j, "Aliases", m.Aliases, StringFrom);
    // contains() is true for a null value too, so a null Version reaches VersionFrom and fails
    // there.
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

}  // namespace monitoring::sdk::plugin::testing
