#pragma once
// The parts of the plugin context that live in the SDK surface: the plugin's
// configuration store over config.json and the Cloud Foundry (UAA) token
// renewal. A program that uses them builds its context with these parts.

#include "sdk/plugin/context.hpp"

namespace monitoring::sdk::plugin {

// The store of NewPluginConfig and the renewal through the UAA client of
// DefaultConfig(endpoint) over a new REST client.
SurfaceParts FullSurfaceParts();

}  // namespace monitoring::sdk::plugin
