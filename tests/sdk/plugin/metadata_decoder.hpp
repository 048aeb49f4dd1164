#pragma once
// Reads a handshake answer back, as the host does, so that the tests can show
// the plugin's metadata survives the trip. The plugin itself only writes it.

#include <string_view>

#include "base/error.hpp"
#include "sdk/plugin/metadata.hpp"

namespace monitoring::sdk::plugin::testing {

// Members of the wrong type are errors, missing members keep their empty values.
Result<PluginMetadata> DecodeMetadataJSON(std::string_view text);

}  // namespace monitoring::sdk::plugin::testing
