#pragma once
// Replacing a file so that a crash or a full disk never leaves it empty or
// half written: the bytes go to a temporary file in the same directory, are
// flushed to disk, and the temporary file is renamed over the target.

#include <string>
#include <string_view>

#include "base/error.hpp"

namespace monitoring::sdk::configuration {

// Writes bytes to path atomically. A symlinked path is followed, so the link
// stays and its target is replaced. A new file gets `mode`; an existing one
// keeps its permission bits. The directory must exist. Temporary files of
// earlier saves of the same path that were interrupted before their rename
// (".<name>.tmp-XXXXXX", older than a minute) are removed first.
Status WriteFileAtomic(const std::string& path, std::string_view bytes, unsigned mode);

}  // namespace monitoring::sdk::configuration
