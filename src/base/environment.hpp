#pragma once
// An environment as the code that reads settings sees it. The process's own
// is os::Getenv; a run is handed one, so that a test hands it a table and
// nothing below the run reads the process's environment behind its back.

#include <functional>

namespace monitoring {

// The value of one variable, or null when it is not set. The text stays
// valid at least until the next lookup of the same name.
using Environment = std::function<const char*(const char*)>;

}  // namespace monitoring
