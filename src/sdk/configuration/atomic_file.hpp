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

// Answers whether the file at the given path is still the one the new bytes
// were made from: true to go ahead, false when it is not.
using StillCurrent = std::function<Result<bool>(const std::string& path)>;

// WriteFileAtomic, replacing the file only while stillCurrent says it is the
// one that was read, so that a change by another writer that does not take
// any lock (the host) is not lost. Answers true when the file was replaced,
// false when it had changed (nothing was replaced). The check judges the file
// that the replacement displaced, swapped out in the same step
// (RENAME_EXCHANGE); only a second change landing between that swap and
// putting the changed file back can still be lost (where the file system
// cannot swap: a change between the check and the rename). On every failure
// and on a decline the temporary file is removed.
Result<bool> WriteFileAtomicIf(const std::string& path, std::string_view bytes, unsigned mode,
                               const StillCurrent& stillCurrent);

}  // namespace monitoring::sdk::configuration
