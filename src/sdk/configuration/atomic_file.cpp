#include "sdk/configuration/atomic_file.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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
    std::vector<char> buf(4096);
    const ssize_t n = ::readlink(path.c_str(), buf.data(), buf.size());
    if (n < 0) {
      if (errno == EINVAL || errno == ENOENT) return path;  // not a link, or nothing there yet
      return Fail(IoError("readlink", path, errno));
    }
    std::string target(buf.data(), static_cast<std::size_t>(n));
    path = target.starts_with('/') ? target : DirOf(path) + "/" + target;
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

bool NewerOrSame(const struct stat& a, const struct stat& b) {
  if (a.st_mtim.tv_sec != b.st_mtim.tv_sec) return a.st_mtim.tv_sec > b.st_mtim.tv_sec;
  return a.st_mtim.tv_nsec >= b.st_mtim.tv_nsec;
}

FileVersion VersionOf(const struct stat& st) {
  return {static_cast<unsigned long long>(st.st_dev), static_cast<unsigned long long>(st.st_ino),
          static_cast<long long>(st.st_size), static_cast<long long>(st.st_mtim.tv_sec),
          static_cast<long long>(st.st_mtim.tv_nsec)};
}

// Reads a whole regular file of at most `limit` bytes (opened at dirFd, not
// following a final link, never waiting for a FIFO's writer).
std::optional<std::string> ReadSmallFile(int dirFd, const char* name, std::size_t limit) {
  const int fd = ::openat(dirFd, name, O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  std::optional<std::string> out;
  struct stat st {};
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && static_cast<std::uint64_t>(st.st_size) <= limit) {
    out.emplace();
    out->reserve(static_cast<std::size_t>(st.st_size));
    char buf[16384];
    for (;;) {
      const ssize_t n = ::read(fd, buf, sizeof buf);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 || out->size() + static_cast<std::size_t>(n) > limit) {
        out.reset();
        break;
      }
      if (n == 0) break;
      out->append(buf, static_cast<std::size_t>(n));
    }
  }
  ::close(fd);
  return out;
}

// A save killed between creating its temporary file and the rename leaves
// that file behind, holding whatever the save wrote (tokens, for the host
// file). Such leftovers of this target's own saves are removed once they are
// older than a minute, so that a save running right now in another process
// keeps its file. Files of any other name are never touched.
void RemoveLeftovers(const std::string& target) {
  const std::string dir = DirOf(target);
  const std::string prefix = TempPrefix(target);
  DIR* stream = ::opendir(dir.c_str());
  if (stream == nullptr) return;  // best effort: the save itself reports real trouble
  const auto now = std::chrono::system_clock::now();
  while (const dirent* entry = ::readdir(stream)) {
    if (!IsOurLeftover(entry->d_name, prefix)) continue;
    struct stat st {};
    if (::fstatat(::dirfd(stream), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (!S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) continue;
    const auto modified = std::chrono::system_clock::time_point(std::chrono::seconds(st.st_mtim.tv_sec));
    if (now - modified < std::chrono::minutes(1)) continue;
    (void)::unlinkat(::dirfd(stream), entry->d_name, 0);  // best effort, as above
  }
  ::closedir(stream);
}

class TempFile {
 public:
  ~TempFile() {
    if (fd_ >= 0) ::close(fd_);
    if (!name_.empty()) ::unlink(name_.c_str());
  }
  // The file for `bytes`, named after their digest.
  Status Create(const std::string& target, std::string_view bytes) {
    const std::string digest = DigestOf(bytes);
    std::string templ = DirOf(target) + "/" + TempPrefix(target) + "XXXXXX" + digest;
    fd_ = ::mkstemps(templ.data(), static_cast<int>(digest.size()));
    if (fd_ < 0) return Fail(IoError("open", templ, errno));
    name_ = templ;
    bytes_ = bytes;
    return {};
  }
  Status Write() {
    std::string_view rest = bytes_;
    while (!rest.empty()) {
      const ssize_t n = ::write(fd_, rest.data(), rest.size());
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return Fail(IoError("write", name_, errno));
      rest.remove_prefix(static_cast<std::size_t>(n));
    }
    return {};
  }
  Status Finish(unsigned mode) {
    if (::fchmod(fd_, mode) != 0) return Fail(IoError("chmod", name_, errno));
    if (::fsync(fd_) != 0) return Fail(IoError("sync", name_, errno));
    struct stat st {};
    if (::fstat(fd_, &st) != 0) return Fail(IoError("stat", name_, errno));
    version_ = VersionOf(st);
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) return Fail(IoError("close", name_, errno));
    return {};
  }
  Status RenameTo(const std::string& target) {
    if (::rename(name_.c_str(), target.c_str()) != 0) return Fail(IoError("rename", target, errno));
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
  // file system cannot swap, the check comes just before a plain rename, and
  // the window left is that rename.
  Result<bool> ReplaceIfCurrent(const std::string& target, const StillCurrent& stillCurrent) {
    auto before = stillCurrent(target);  // spares the swap when the change is already visible
    if (!before || !*before) return before;
    if (::renameat2(AT_FDCWD, name_.c_str(), AT_FDCWD, target.c_str(), RENAME_EXCHANGE) != 0) {
      if (errno == ENOENT) return CreateIfMissing(target);
      if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) {
        return Fail(IoError("rename", target, errno));
      }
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
    if (::renameat2(AT_FDCWD, name_.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) != 0) {
      if (errno == EEXIST) return false;
      return Fail(IoError("rename", target, errno));
    }
    name_.clear();
    return true;
  }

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
    if (::renameat2(AT_FDCWD, name_.c_str(), AT_FDCWD, target.c_str(), RENAME_EXCHANGE) != 0) return;
    if (!StillOurs()) (void)::renameat2(AT_FDCWD, name_.c_str(), AT_FDCWD, target.c_str(), RENAME_EXCHANGE);
  }

  int fd_ = -1;
  std::string name_;
  std::string_view bytes_;  // the caller's, alive for the whole save
  FileVersion version_;
};

void SyncDirectory(const std::string& dir) {
  const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  // Best effort: the rename is already visible; this only makes it durable.
  (void)::fsync(fd);
  ::close(fd);
}

}  // namespace

Status WriteFileAtomic(const std::string& path, std::string_view bytes, unsigned mode) {
  auto written = WriteFileAtomicIf(path, bytes, mode, {});
  if (!written) return std::unexpected(written.error());
  return {};
}

Result<bool> WriteFileAtomicIf(const std::string& path, std::string_view bytes, unsigned mode,
                               const StillCurrent& stillCurrent) {
  auto target = ResolveLinks(path);
  if (!target) return std::unexpected(target.error());
  struct stat st {};
  if (::stat(target->c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) return std::unexpected(IoError("open", path, EISDIR));
    mode = st.st_mode & 07777;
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
  SyncDirectory(DirOf(*target));
  return true;
}

Result<FileMatch> CompareFile(const std::string& path, const FileVersion& version, std::string_view bytes) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT) return FileMatch::Missing;
    if (errno == ENXIO || errno == ELOOP) return FileMatch::Different;  // something else stands there now
    return Fail(IoError("open", path, errno));
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    const int err = errno;
    ::close(fd);
    return Fail(IoError("stat", path, err));
  }
  const FileVersion now = VersionOf(st);
  if (!S_ISREG(st.st_mode) || now.device != version.device || now.inode != version.inode ||
      now.size != version.size || now.modifiedSeconds != version.modifiedSeconds ||
      now.modifiedNanoseconds != version.modifiedNanoseconds || static_cast<std::size_t>(now.size) != bytes.size()) {
    ::close(fd);
    return FileMatch::Different;
  }
  std::string_view expected = bytes;
  char buf[16384];
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n < 0) {
      const int err = errno;
      ::close(fd);
      return Fail(IoError("read", path, err));
    }
    const std::string_view piece(buf, static_cast<std::size_t>(n));
    if (n == 0 || !expected.starts_with(piece)) {
      ::close(fd);
      return n == 0 && expected.empty() ? FileMatch::Same : FileMatch::Different;
    }
    expected.remove_prefix(piece.size());
  }
}

bool HasTemporaryFiles(const std::string& path) {
  auto target = ResolveLinks(path);
  if (!target) return false;
  const std::string prefix = TempPrefix(*target);
  DIR* stream = ::opendir(DirOf(*target).c_str());
  if (stream == nullptr) return false;
  bool found = false;
  while (const dirent* entry = ::readdir(stream)) {
    if ((found = IsOurLeftover(entry->d_name, prefix))) break;
  }
  ::closedir(stream);
  return found;
}

Result<bool> RestoreSwappedOutFile(const std::string& path, const std::function<bool(std::string_view)>& whole) {
  auto target = ResolveLinks(path);
  if (!target) return std::unexpected(target.error());
  const std::string prefix = TempPrefix(*target);
  struct stat current {};
  const bool targetExists = ::stat(target->c_str(), &current) == 0;
  DIR* stream = ::opendir(DirOf(*target).c_str());
  if (stream == nullptr) return false;  // the load that follows reports a directory it cannot read
  std::string newest;
  struct stat newestStat {};
  while (const dirent* entry = ::readdir(stream)) {
    const std::string_view name = entry->d_name;
    // Only names that carry a digest can tell whose content they hold.
    if (!IsOurLeftover(name, prefix) || name.size() != prefix.size() + kRandomPart + kDigestPart) continue;
    struct stat st {};
    if (::fstatat(::dirfd(stream), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (!S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) continue;
    // Older than what stands at the path: the file a save replaced as it
    // meant to (killed before removing it), or one that lost to a newer write.
    if (targetExists && !NewerOrSame(st, current)) continue;
    if (!newest.empty() && !NewerOrSame(st, newestStat)) continue;
    const auto content = ReadSmallFile(::dirfd(stream), entry->d_name, static_cast<std::size_t>(16) << 20);
    if (!content || !whole(*content)) continue;
    // The save's own bytes: it was killed before its rename.
    if (DigestOf(*content) == name.substr(prefix.size() + kRandomPart)) continue;
    newest = entry->d_name;
    newestStat = st;
  }
  ::closedir(stream);
  if (newest.empty()) return false;
  const std::string from = DirOf(*target) + "/" + newest;
  if (::rename(from.c_str(), target->c_str()) != 0) return Fail(IoError("rename", *target, errno));
  SyncDirectory(DirOf(*target));
  return true;
}

}  // namespace monitoring::sdk::configuration
