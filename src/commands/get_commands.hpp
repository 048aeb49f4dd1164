#pragma once
// The command table converted for the plugin's metadata.

#include <vector>

#include "sdk/plugin/metadata.hpp"

namespace monitoring::commands {

// One metadata command per top-level command, in table order, with every
// flag (an empty list, never an absent one, for a command without flags).
// Subcommands are not converted.
std::vector<sdk::plugin::Command> getCommands();

}  // namespace monitoring::commands
