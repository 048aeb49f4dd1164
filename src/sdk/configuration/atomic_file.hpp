#pragma once
// Replacing a file so that a crash or a full disk never leaves it empty or
// half written: the bytes go to a temporary file in the same directory, are
// flushed to disk, and the temporary file is renamed over the target.

#include <functional>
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

// Answers whether the file may still be replaced: true to go ahead, false
// when what it holds now is no longer what the new bytes were made from.
using StillCurrent = std::function<Result<bool>()>;

// WriteFileAtomic, asking stillCurrent just before the rename, when the new
// bytes are already on disk, so that the window in which another writer's
// change can be lost is the rename alone. Answers true when the file was
// replaced, false when stillCurrent declined (nothing was replaced). On every
// failure and on a decline the temporary file is removed.
Result<bool> WriteFileAtomicIf(const std::string& path, std::string_view bytes, unsigned mode,
                               const StillCurrent& stillCurrent);

}  // namespace monitoring::sdk::configuration
