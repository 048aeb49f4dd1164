#pragma once
// The host's plugin management: installing a plugin binary into the
// configuration directory's plugins/<name>/<name>, the record of what is
// installed (plugins/config.json, the metadata each plugin answered when it
// was installed) and the lookup of the plugin that serves a command word.
#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/error.hpp"

namespace monitoring::sandbox::host {

struct InstalledPlugin {
  std::string name;
  std::string location;             // the installed binary
  nlohmann::ordered_json metadata;  // as the plugin answered SendMetadata
};

std::string PluginsDir();         // <config dir>/plugins
std::string PluginRecordsPath();  // <config dir>/plugins/config.json

// Every installed plugin, in name order; none when nothing was ever installed.
Result<std::vector<InstalledPlugin>> InstalledPlugins();

// Where plugins installed for every user live, searched after the user's
// own plugins directory, in this order: CORVANCLOUD_SYSTEM_PLUGINS_DIR when
// set; else lib/corvancloud/plugins beside the host's own bin directory (the
// install prefix it came from), then /usr/lib/corvancloud/plugins (where the
// plugin's Debian package puts it). A plugin there is <dir>/<name>/<name>.
std::vector<std::string> SystemPluginDirs();

// The plugin whose name, alias or top-level namespace is `word`: an
// installed one of the user's first, else one of the system directories
// (asked for its metadata when it is found).
Result<std::optional<InstalledPlugin>> FindPluginFor(const std::string& word);

// Copies `source` into the plugins directory (mode 0755), asks the copy for
// its metadata and records it. Refuses, leaving nothing behind, a binary
// whose metadata cannot be read, whose name is not a plain name, or whose
// name, aliases or namespaces clash with the host's own commands or another
// installed plugin; a plugin of the same name is replaced only with `replace`.
Result<InstalledPlugin> InstallPlugin(const std::string& source, bool replace);

// Removes the binary and the record of the plugin named `name`; the
// plugin's own files in its directory (its config.json) stay.
Result<InstalledPlugin> UninstallPlugin(const std::string& name);

// The most of a plugin's metadata answer that is read: the real answer is a
// few dozen kilobytes.
inline constexpr std::size_t kMaxMetadataBytes = std::size_t{1} << 20;

// Runs `program` with the single argument `arg` in a process group of its
// own and answers its standard output; a failed start, a non-zero exit, an
// answer longer than `maxBytes` or running past `limit` is an error, and in
// the last two cases the whole group is killed.
Result<std::string> CaptureOutput(const std::string& program, const std::string& arg,
                                  std::chrono::seconds limit = std::chrono::seconds(30),
                                  std::size_t maxBytes = kMaxMetadataBytes);

// The text "MAJOR.MINOR.BUILD" of a metadata version object.
std::string VersionText(const nlohmann::ordered_json& version);

}  // namespace monitoring::sandbox::host
