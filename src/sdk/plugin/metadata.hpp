#pragma once
// The handshake records: what the plugin tells the host about itself when
// started with "SendMetadata". Lists are optional because the host tells an
// absent list (null) from an empty one ([]).

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace monitoring::sdk::plugin {

// Maturity stage of a namespace or command; this program never sets one.
using Stage = std::string;

// String and the NameAndAliases members are defined in the SDK surface
// (sdk_surface/plugin/metadata_names.cpp): the plugin never lists names.
struct VersionType {
  std::int32_t Major = 0;
  std::int32_t Minor = 0;
  std::int32_t Build = 0;

  // "Major.Minor.Build", also "0.0.0".
  std::string String() const;
  bool operator==(const VersionType&) const = default;
};

struct Namespace {
  std::string ParentName;
  std::string Name;
  std::optional<std::vector<std::string>> Aliases;
  std::string Description;
  plugin::Stage Stage;

  std::vector<std::string> NameAndAliases() const;
  bool operator==(const Namespace&) const = default;
};

struct Flag {
  std::string Name;  // long name, optionally ",short" ("region,r")
  std::string Description;
  bool HasValue = false;
  bool Hidden = false;

  bool operator==(const Flag&) const = default;
};

struct Command {
  std::string Namespace;
  std::string Name;
  std::string Alias;  // older single-alias form
  std::optional<std::vector<std::string>> Aliases;
  std::string Description;
  std::string Usage;
  std::optional<std::vector<Flag>> Flags;
  bool Hidden = false;
  plugin::Stage Stage;

  // Name, then Aliases; Alias only stands in when Aliases is empty.
  std::vector<std::string> NameAndAliases() const;
  bool operator==(const Command&) const = default;
};

struct PluginMetadata {
  std::string Name;
  std::optional<std::vector<std::string>> Aliases;
  VersionType Version;
  VersionType MinCliVersion;
  std::optional<std::vector<Namespace>> Namespaces;
  std::optional<std::vector<Command>> Commands;
  VersionType SDKVersion;  // set by the runtime, never by the plugin
  bool DelegateBashCompletion = false;

  std::vector<std::string> NameAndAliases() const;
  bool operator==(const PluginMetadata&) const = default;
};

// The record as JSON with keys in field order and every field present.
nlohmann::ordered_json ToJSON(const PluginMetadata& metadata);

// The handshake answer: compact, "<", ">" and "&" escaped, no line break.
std::string EncodeMetadataJSON(const PluginMetadata& metadata);

}  // namespace monitoring::sdk::plugin
