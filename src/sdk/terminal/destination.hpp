#pragma once
// Internal helpers of prompts over the destination kinds.

#include <string>

#include "base/error.hpp"
#include "sdk/terminal/prompt.hpp"

namespace monitoring::sdk::terminal::detail {

enum class DestinationKind { Bool, Number, Text };

// The kind of the referenced value (the held value for std::any); the
// destination must have passed checkDestination.
DestinationKind kindOf(const Destination& destination);
// The referenced value in its plain text form (Go's %v).
std::string plainText(const Destination& destination);
// Go-style type name of the destination, for error texts ("*bool", "*string").
std::string typeName(const Destination& destination);

}  // namespace monitoring::sdk::terminal::detail
