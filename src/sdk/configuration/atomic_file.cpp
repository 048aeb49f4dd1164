#include "sdk/configuration/atomic_file.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <chrono>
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

// The temporary name of a save of target: ".<name>.tmp-" and six characters.
std::string TempPrefix(const std::string& target) { return "." + BaseOf(target) + ".tmp-"; }

bool IsOurLeftover(std::string_view entry, std::string_view prefix) {
  if (!entry.starts_with(prefix) || entry.size() != prefix.size() + 6) return false;
  for (char c : entry.substr(prefix.size())) {
    const bool alnum = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    if (!alnum) return false;
  }
  return true;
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
  Status Create(const std::string& target) {
    std::string templ = DirOf(target) + "/" + TempPrefix(target) + "XXXXXX";
    fd_ = ::mkstemp(templ.data());
    if (fd_ < 0) return Fail(IoError("open", templ, errno));
    name_ = templ;
    return {};
  }
  Status Write(std::string_view bytes) {
    while (!bytes.empty()) {
      const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return Fail(IoError("write", name_, errno));
      bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return {};
  }
  Status Finish(unsigned mode) {
    if (::fchmod(fd_, mode) != 0) return Fail(IoError("chmod", name_, errno));
    if (::fsync(fd_) != 0) return Fail(IoError("sync", name_, errno));
    struct stat st {};
    if (::fstat(fd_, &st) != 0) return Fail(IoError("stat", name_, errno));
    device_ = st.st_dev;
    inode_ = st.st_ino;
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
  // is not the file that was read is it swapped back; a second write by the
  // host landing between the two swaps is the one change that can still be
  // lost. Where the file system cannot swap, the check comes just before a
  // plain rename, and the window left is that rename.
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

  bool IsOurs(const std::string& path) const {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && st.st_dev == device_ && st.st_ino == inode_;
  }

  // Swaps the displaced file back into place. If target no longer holds our
  // file, a newer write arrived between the swaps: swap once more, so that
  // the newest file stays in place. Whatever remains under our name is
  // removed by the destructor.
  void PutBack(const std::string& target) {
    if (::renameat2(AT_FDCWD, name_.c_str(), AT_FDCWD, target.c_str(), RENAME_EXCHANGE) != 0) return;
    if (!IsOurs(name_)) (void)::renameat2(AT_FDCWD, name_.c_str(), AT_FDCWD, target.c_str(), RENAME_EXCHANGE);
  }

  int fd_ = -1;
  std::string name_;
  dev_t device_ = 0;
  ino_t inode_ = 0;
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
  if (auto s = temp.Create(*target); !s) return std::unexpected(s.error());
  if (auto s = temp.Write(bytes); !s) return std::unexpected(s.error());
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

}  // namespace monitoring::sdk::configuration
