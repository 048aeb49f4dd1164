#include "sdk/configuration/atomic_file.hpp"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string_view>
#include <vector>

#include "base/errno_text.hpp"
#include "os/files.hpp"

namespace monitoring::sdk::configuration {
namespace {

Error IoError(const std::string& op, const std::string& path, int err) {
  return Error(op + " " + path + ": " + ErrnoText(err), ErrorKind::Io);
}

std::string DirOf(const std::string& path) {
  const auto slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// Follows a chain of symbolic links to the path that really holds the file
// (which may not exist yet).
Result<std::string> ResolveLinks(std::string path) {
  for (int hops = 0; hops < 40; ++hops) {
    auto target = os::ReadLink(path);
    if (!target) {
      if (target.error() == EINVAL || target.error() == ENOENT) return path;  // not a link, or nothing there yet
      return Fail(IoError("readlink", path, target.error()));
    }
    path = target->starts_with('/') ? *target : DirOf(path) + "/" + *target;
  }
  return Fail(IoError("open", path, ELOOP));
}

std::string BaseOf(const std::string& path) { return path.substr(path.rfind('/') + 1); }

// The temporary name of a save of target: ".<name>.tmp-", six random
// characters and the digest of the bytes the save writes (older saves left
// the six characters only).
std::string TempPrefix(const std::string& target) { return "." + BaseOf(target) + ".tmp-"; }
constexpr std::size_t kRandomPart = 6;
constexpr std::size_t kDigestPart = 10;

bool IsAlnum(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

bool IsOurLeftover(std::string_view entry, std::string_view prefix) {
  if (!entry.starts_with(prefix)) return false;
  const std::string_view rest = entry.substr(prefix.size());
  if (rest.size() != kRandomPart && rest.size() != kRandomPart + kDigestPart) return false;
  return std::all_of(rest.begin(), rest.end(), IsAlnum);
}

// FNV-1a over the bytes, in base 62: only tells a save's own bytes from a
// file another writer made, so it need not resist anyone who can write into
// the directory (who could change the file itself).
std::string DigestOf(std::string_view bytes) {
  std::uint64_t hash = 14695981039346656037ull;
  for (unsigned char c : bytes) {
    hash ^= c;
    hash *= 1099511628211ull;
  }
  constexpr std::string_view kDigits = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
  std::string out(kDigestPart, '0');
  for (std::size_t i = 0; i < kDigestPart; ++i) {
    out[i] = kDigits[hash % kDigits.size()];
    hash /= kDigits.size();
  }
  return out;
}

bool NewerOrSame(const os::FileInfo& a, const os::FileInfo& b) {
  if (a.modifiedSeconds != b.modifiedSeconds) return a.modifiedSeconds > b.modifiedSeconds;
  return a.modifiedNanoseconds >= b.modifiedNanoseconds;
}

FileVersion VersionOf(const os::FileInfo& info) {
  return {info.device, info.inode, info.size, info.modifiedSeconds, info.modifiedNanoseconds};
}

// Reads a whole regular file of at most `limit` bytes (not following a final
// link, never waiting for a FIFO's writer).
std::optional<std::string> ReadSmallFile(const std::string& path, std::size_t limit) {
  auto file = os::OpenForReading(path, os::Links::Refuse);
  if (!file) return std::nullopt;
  auto info = file->Info();
  if (!info || info->type != os::FileType::Regular || static_cast<std::uint64_t>(info->size) > limit) {
    return std::nullopt;
  }
  std::string out;
  out.reserve(static_cast<std::size_t>(info->size));
  char buf[16384];
  for (;;) {
    auto n = file->Read(buf, sizeof buf);
    if (!n || out.size() + *n > limit) return std::nullopt;
    if (*n == 0) return out;
    out.append(buf, *n);
  }
}

// The names in dir that are temporary files of target's saves.
std::vector<std::string> OurLeftovers(const std::string& dir, std::string_view prefix) {
  std::vector<std::string> found;
  auto entries = os::DirectoryEntries(dir);
  if (!entries) return found;  // best effort: the save or the load reports real trouble
  for (std::string& entry : *entries) {
    if (IsOurLeftover(entry, prefix)) found.push_back(std::move(entry));
  }
  return found;
}

// A regular file of this user's at path (a link is not followed).
std::optional<os::FileInfo> OwnRegularFile(const std::string& path) {
  auto info = os::LinkStatus(path);
  if (!info || info->type != os::FileType::Regular || !info->ownedByUser) return std::nullopt;
  return *info;
}

// A save killed between creating its temporary file and the rename leaves
// that file behind, holding whatever the save wrote (tokens, for the host
// file). Such leftovers of this target's own saves are removed once they are
// older than a minute, so that a save running right now in another process
// keeps its file. Files of any other name are never touched.
void RemoveLeftovers(const std::string& target) {
  const std::string dir = DirOf(target);
  const auto now = std::chrono::system_clock::now();
  for (const std::string& entry : OurLeftovers(dir, TempPrefix(target))) {
    const std::string leftover = dir + "/" + entry;
    const auto info = OwnRegularFile(leftover);
    if (!info) continue;
    const auto modified = std::chrono::system_clock::time_point(std::chrono::seconds(info->modifiedSeconds));
    if (now - modified < std::chrono::minutes(1)) continue;
    (void)os::Remove(leftover);  // best effort, as above
  }
}

class TempFile {
 public:
  ~TempFile() {
    file_ = os::File();
    if (!name_.empty()) (void)os::Remove(name_);
  }
  // The file for `bytes`, named after their digest.
  Status Create(const std::string& target, std::string_view bytes) {
    const std::string digest = DigestOf(bytes);
    std::string templ = DirOf(target) + "/" + TempPrefix(target) + "XXXXXX" + digest;
    auto file = os::CreateTemporary(templ, digest.size());
    if (!file) return Fail(IoError("open", templ, file.error()));
    file_ = std::move(*file);
    name_ = templ;
    bytes_ = bytes;
    return {};
  }
  Status Write() {
    if (auto written = file_.WriteAll(bytes_); !written) return Fail(IoError("write", name_, written.error()));
    return {};
  }
  Status Finish(unsigned mode) {
    if (auto s = file_.SetMode(mode); !s) return Fail(IoError("chmod", name_, s.error()));
    if (auto s = file_.Sync(); !s) return Fail(IoError("sync", name_, s.error()));
    auto info = file_.Info();
    if (!info) return Fail(IoError("stat", name_, info.error()));
    version_ = VersionOf(*info);
    if (auto s = file_.Close(); !s) return Fail(IoError("close", name_, s.error()));
    return {};
  }
  Status RenameTo(const std::string& target) {
    if (auto s = os::Rename(name_, target); !s) return Fail(IoError("rename", target, s.error()));
    name_.clear();
    return {};
  }

  // Puts the file in place of target only while target is the file that was
  // read, as stillCurrent(path) judges the file at path. Answers false, having
  // changed nothing for good, when it is not.
  //
  // The file is swapped with target in one step (RENAME_EXCHANGE), and then
  // the file it displaced, which now sits under the temporary name where no
  // other writer looks, is judged: it is exactly what was replaced, so a
  // change the host made at any moment before the swap is seen. Only when it
  // is not the file that was read is it swapped back (PutBack). Where the
  // system or the file system cannot swap (Windows, macOS), the check comes
  // just before a plain rename, and the window left is that rename.
  Result<bool> ReplaceIfCurrent(const std::string& target, const StillCurrent& stillCurrent) {
    auto before = stillCurrent(target);  // spares the swap when the change is already visible
    if (!before || !*before) return before;
    if (auto swapped = os::Exchange(name_, target); !swapped) {
      if (swapped.error() == ENOENT) return CreateIfMissing(target);
      if (!CannotSwap(swapped.error())) return Fail(IoError("rename", target, swapped.error()));
      if (!os::LinkStatus(target)) return CreateIfMissing(target);
      if (auto s = RenameTo(target); !s) return std::unexpected(s.error());
      return true;
    }
    // Under our name now: the file that stood at target a moment ago.
    auto displaced = stillCurrent(name_);
    if (displaced && *displaced) return true;  // the destructor removes what was displaced
    PutBack(target);
    if (!displaced) return displaced;
    return false;
  }

 private:
  // The file was missing when it was read, and still is: create it, unless
  // another writer created it meanwhile.
  Result<bool> CreateIfMissing(const std::string& target) {
    if (auto moved = os::RenameNoReplace(name_, target); !moved) {
      if (moved.error() == EEXIST) return false;
      if (!CannotSwap(moved.error())) return Fail(IoError("rename", target, moved.error()));
      // No rename that refuses to replace: the window is this one rename.
      if (auto s = RenameTo(target); !s) return std::unexpected(s.error());
      return true;
    }
    name_.clear();
    return true;
  }

  // The errors of a system or file system that has no such rename.
  static bool CannotSwap(int error) { return error == EINVAL || error == ENOSYS || error == EOPNOTSUPP; }

  // Whether the file under our name is still exactly what this save wrote:
  // the same file, size, modification time and bytes.
  bool StillOurs() const {
    auto match = CompareFile(name_, version_, bytes_);
    return match && *match == FileMatch::Same;
  }

  // Swaps the displaced file back into place. While our file stood at
  // target, another writer may have replaced it (a rename) or written into
  // it in place (open, truncate, write): either way, what comes back under
  // our name is then newer than the file put back, so it is swapped once
  // more and stays. Whatever remains under our name is removed by the
  // destructor.
  void PutBack(const std::string& target) {
    if (!os::Exchange(name_, target)) return;
    if (!StillOurs()) (void)os::Exchange(name_, target);
  }

  os::File file_;
  std::string name_;
  std::string_view bytes_;  // the caller's, alive for the whole save
  FileVersion version_;
};

}  // namespace

Result<bool> WriteFileAtomicIf(const std::string& path, std::string_view bytes, unsigned mode,
                               const StillCurrent& stillCurrent) {
  auto target = ResolveLinks(path);
  if (!target) return std::unexpected(target.error());
  if (auto info = os::Status(*target)) {
    if (info->type == os::FileType::Directory) return std::unexpected(IoError("open", path, EISDIR));
    mode = info->mode;
  }
  RemoveLeftovers(*target);
  TempFile temp;
  if (auto s = temp.Create(*target, bytes); !s) return std::unexpected(s.error());
  if (auto s = temp.Write(); !s) return std::unexpected(s.error());
  if (auto s = temp.Finish(mode); !s) return std::unexpected(s.error());
  if (stillCurrent) {
    // Another writer that does not take our lock (the host) may have
    // replaced the file since it was read.
    auto replaced = temp.ReplaceIfCurrent(*target, stillCurrent);
    if (!replaced || !*replaced) return replaced;  // the temporary file goes with `temp`
  } else if (auto s = temp.RenameTo(*target); !s) {
    return std::unexpected(s.error());
  }
  os::SyncDirectory(DirOf(*target));
  return true;
}

Result<FileMatch> CompareFile(const std::string& path, const FileVersion& version, std::string_view bytes) {
  auto file = os::OpenForReading(path, os::Links::Refuse);
  if (!file) {
    if (file.error() == ENOENT) return FileMatch::Missing;
    if (file.error() == ENXIO || file.error() == ELOOP) return FileMatch::Different;  // something else stands there now
    return Fail(IoError("open", path, file.error()));
  }
  auto info = file->Info();
  if (!info) return Fail(IoError("stat", path, info.error()));
  const FileVersion now = VersionOf(*info);
  if (info->type != os::FileType::Regular || now.device != version.device || now.inode != version.inode ||
      now.size != version.size || now.modifiedSeconds != version.modifiedSeconds ||
      now.modifiedNanoseconds != version.modifiedNanoseconds || static_cast<std::size_t>(now.size) != bytes.size()) {
    return FileMatch::Different;
  }
  std::string_view expected = bytes;
  char buf[16384];
  for (;;) {
    auto n = file->Read(buf, sizeof buf);
    if (!n) return Fail(IoError("read", path, n.error()));
    const std::string_view piece(buf, *n);
    if (*n == 0 || !expected.starts_with(piece)) {
      return *n == 0 && expected.empty() ? FileMatch::Same : FileMatch::Different;
    }
    expected.remove_prefix(piece.size());
  }
}

bool HasTemporaryFiles(const std::string& path) {
  auto target = ResolveLinks(path);
  if (!target) return false;
  return !OurLeftovers(DirOf(*target), TempPrefix(*target)).empty();
}

Result<bool> RestoreSwappedOutFile(const std::string& path, const std::function<bool(std::string_view)>& whole) {
  auto target = ResolveLinks(path);
  if (!target) return std::unexpected(target.error());
  const std::string dir = DirOf(*target);
  const std::string prefix = TempPrefix(*target);
  const auto current = os::Status(*target);
  std::string newest;
  os::FileInfo newestInfo;
  for (const std::string& name : OurLeftovers(dir, prefix)) {
    // Only names that carry a digest can tell whose content they hold.
    if (name.size() != prefix.size() + kRandomPart + kDigestPart) continue;
    const std::string candidate = dir + "/" + name;
    const auto info = OwnRegularFile(candidate);
    if (!info) continue;
    // Older than what stands at the path: the file a save replaced as it
    // meant to (killed before removing it), or one that lost to a newer write.
    if (current && !NewerOrSame(*info, *current)) continue;
    if (!newest.empty() && !NewerOrSame(*info, newestInfo)) continue;
    const auto content = ReadSmallFile(candidate, static_cast<std::size_t>(16) << 20);
    if (!content || !whole(*content)) continue;
    // The save's own bytes: it was killed before its rename.
    if (DigestOf(*content) == std::string_view(name).substr(prefix.size() + kRandomPart)) continue;
    newest = name;
    newestInfo = *info;
  }
  if (newest.empty()) return false;
  const std::string from = dir + "/" + newest;
  if (auto moved = os::Rename(from, *target); !moved) return Fail(IoError("rename", *target, moved.error()));
  os::SyncDirectory(dir);
  return true;
}

}  // namespace monitoring::sdk::configuration
