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
// (".<name>.tmp-" and a random part, older than a minute) are removed first.
//
// The temporary file's name ends with a digest of the bytes it was made for,
// so that what sits under such a name can later be told apart: the save's
// own bytes, or a file that a swap (below) moved there.
// Defined in the SDK surface (sdk_surface/configuration/); the plugin saves
// with WriteFileAtomicIf only.
Status WriteFileAtomic(const std::string& path, std::string_view bytes, unsigned mode);

// Answers whether the file at the given path is still the one the new bytes
// were made from: true to go ahead, false when it is not.
using StillCurrent = std::function<Result<bool>(const std::string& path)>;

// WriteFileAtomic, replacing the file only while stillCurrent says it is the
// one that was read, so that a change by another writer that does not take
// any lock (the host) is not lost. Answers true when the file was replaced,
// false when it had changed (nothing was replaced). The check judges the file
// that the replacement displaced, swapped out in the same step
// (RENAME_EXCHANGE). When that file had changed it is swapped back, and then
// the new file is judged as well: another writer that wrote into it in place
// while it stood at the path, or replaced it, has the newer file, which is
// put back in place. Where the file system cannot swap, a change between the
// check and the rename can still be lost. On every failure and on a decline
// the temporary file is removed.
Result<bool> WriteFileAtomicIf(const std::string& path, std::string_view bytes, unsigned mode,
                               const StillCurrent& stillCurrent);

// Puts back a file of another writer that a save of path had swapped out
// when the saving process was killed before it could judge it (the window
// of WriteFileAtomicIf): a temporary file of path's saves that is not at
// least as old as the file at path and whose content is not the bytes its
// name was made for. That file is the other writer's newer one, and it goes
// back in place of the save's. Answers whether one was put back. The caller
// holds the writers' lock, so that no save of this program is in its window;
// `whole` says whether bytes are a whole document (a file still being
// written by a save that did not wait for the lock is not).
Result<bool> RestoreSwappedOutFile(const std::string& path, const std::function<bool(std::string_view)>& whole);
// Whether any file stands under the temporary names of path's saves (a cheap
// look before the lock is taken for RestoreSwappedOutFile).
bool HasTemporaryFiles(const std::string& path);

// One version of a file: where it is stored, its size and its modification
// time.
struct FileVersion {
  unsigned long long device = 0;
  unsigned long long inode = 0;
  long long size = 0;
  long long modifiedSeconds = 0;
  long long modifiedNanoseconds = 0;
};

enum class FileMatch { Missing, Same, Different };

// Compares the file at path with a version and its bytes: Same when it is a
// regular file of that version holding exactly those bytes (compared in
// pieces, so no copy of the file is made), Missing when nothing is there.
// Never waits for a writer of a FIFO and never follows a final symlink.
Result<FileMatch> CompareFile(const std::string& path, const FileVersion& version, std::string_view bytes);

}  // namespace monitoring::sdk::configuration
