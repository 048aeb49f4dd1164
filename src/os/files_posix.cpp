/*
 * Implements the file layer on POSIX descriptors. A File holds the descriptor in its integer
 * handle, and each call maps a failing result to the errno that the system set. The helpers opened
 * and done capture errno right after the call that failed. The open functions choose flags for the
 * header's rules on links, FIFOs and blocking. The nameless temporary first tries O_TMPFILE and
 * falls back to a named file that is unlinked as soon as it exists.
 */
#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <limits>

#include "os/files.hpp"

namespace monitoring::os {
namespace {

// The handle only ever holds a descriptor or kNone (-1), so narrowing it to int loses nothing.
int fdOf(std::intptr_t handle) { return static_cast<int>(handle); }

// Reads the file type from the stat mode bits; a type that is not regular, directory or link
// counts as Other.
FileInfo infoOf(const struct stat& st) {
  FileInfo info;
  info.type = S_ISREG(st.st_mode)   ? FileType::Regular
              : S_ISDIR(st.st_mode) ? FileType::Directory
              : S_ISLNK(st.st_mode) ? FileType::Link
                                    : FileType::Other;
  info.device = static_cast<unsigned long long>(st.st_dev);
  info.inode = static_cast<unsigned long long>(st.st_ino);
  info.size = static_cast<long long>(st.st_size);
#if defined(__APPLE__)
  info.modifiedSeconds = static_cast<long long>(st.st_mtimespec.tv_sec);
  info.modifiedNanoseconds = static_cast<long long>(st.st_mtimespec.tv_nsec);
#else
  info.modifiedSeconds = static_cast<long long>(st.st_mtim.tv_sec);
  info.modifiedNanoseconds = static_cast<long long>(st.st_mtim.tv_nsec);
#endif
  // 07777 keeps the permission, setuid, setgid and sticky bits and drops the type bits; a 0100644
  // regular file gives 0644.
  info.mode = static_cast<unsigned>(st.st_mode & 07777);
  // Compared with the effective user, the one whose rights apply to the process's opens.
  info.ownedByUser = st.st_uid == ::geteuid();
  return info;
}

Outcome<File> opened(int fd) {
  // errno is read here, before any other call can change it.
  if (fd < 0) return std::unexpected(errno);
  return File(fd);
}

Done done(int result) {
  // Any nonzero result counts as failure, so callers turn other failure values into -1 first (as
  // Seek does).
  if (result != 0) return std::unexpected(errno);
  return {};
}

}  // namespace

File::~File() {
  // Any error from close is lost here; Close reports it.
  if (handle_ != kNone) ::close(fdOf(handle_));
}

File& File::operator=(File&& other) noexcept {
  // The self-check keeps a self-move from closing the descriptor it would then keep.
  if (this != &other) {
    if (handle_ != kNone) ::close(fdOf(handle_));
    handle_ = other.handle_;
    other.handle_ = kNone;
  }
  return *this;
}

// A single read: fewer bytes than size can come back, and callers loop until it returns 0.
Outcome<std::size_t> File::Read(char* buffer, std::size_t size) {
  for (;;) {
    const ssize_t n = ::read(fdOf(handle_), buffer, size);
    if (n >= 0) return static_cast<std::size_t>(n);
    // EAGAIN: a file opened without blocking that has nothing yet.
    if (errno != EINTR && errno != EAGAIN) return std::unexpected(errno);
  }
}

// Loops over partial writes. For 10 bytes of which write takes 4, the remaining 6 go in the next
// pass.
Done File::WriteAll(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fdOf(handle_), bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return std::unexpected(errno);
    // A zero-byte write would repeat forever, so it ends the loop as EIO.
    if (n == 0) return std::unexpected(EIO);
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return {};
}

Outcome<FileInfo> File::Info() const {
  struct stat st {};
  if (::fstat(fdOf(handle_), &st) != 0) return std::unexpected(errno);
  return infoOf(st);
}

Done File::SetMode(unsigned mode) { return done(::fchmod(fdOf(handle_), static_cast<mode_t>(mode))); }

Done File::Sync() { return done(::fsync(fdOf(handle_))); }

Done File::Seek(std::uint64_t offset) {
  // The check comes before the cast, so an offset beyond off_t never wraps to a negative position.
  if (offset > static_cast<std::uint64_t>(std::numeric_limits<off_t>::max())) return std::unexpected(EOVERFLOW);
  const auto at = static_cast<off_t>(offset);
  // lseek returns the new position; anything else becomes -1 so that done reports errno.
  return done(::lseek(fdOf(handle_), at, SEEK_SET) == at ? 0 : -1);
}

Done File::Close() {
  const int fd = fdOf(handle_);
  // The handle is cleared before close, so the destructor never closes the descriptor a second
  // time, even when close fails.
  handle_ = kNone;
  return done(::close(fd));
}

Outcome<bool> File::TryLock() {
  for (;;) {
    // LOCK_NB makes a held lock fail with EWOULDBLOCK instead of waiting; EINTR tries again.
    if (::flock(fdOf(handle_), LOCK_EX | LOCK_NB) == 0) return true;
    if (errno == EWOULDBLOCK) return false;
    if (errno != EINTR) return std::unexpected(errno);
  }
}

Outcome<File> OpenForReading(const std::string& path, Links links) {
  // O_NONBLOCK: opening a FIFO must not wait for a writer.
  const int noFollow = links == Links::Refuse ? O_NOFOLLOW : 0;
  // O_NOFOLLOW makes a final symbolic link fail with ELOOP; O_NOCTTY keeps a terminal from
  // becoming the controlling one.
  return opened(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | noFollow));
}

Outcome<File> OpenForAppending(const std::string& path, unsigned mode) {
  // O_NONBLOCK makes a FIFO with no reader fail with ENXIO; the mode (less the umask) applies only
  // when the file is created.
  return opened(::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC,
                       static_cast<mode_t>(mode)));
}

Outcome<File> OpenLockFile(const std::string& path, unsigned mode) {
  // Opened for reading and writing, and created if missing, so that TryLock has a file to lock.
  return opened(::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, static_cast<mode_t>(mode)));
}

Outcome<File> CreateTemporary(std::string& pathTemplate, std::size_t suffixLength) {
  // mkstemps rewrites the six X characters in place in the string's buffer. "/tmp/t-XXXXXX.log"
  // with suffixLength 4 keeps ".log".
  return opened(::mkstemps(pathTemplate.data(), static_cast<int>(suffixLength)));
}

Outcome<File> CreateNamelessTemporary(FileCache cache) {
  std::error_code failed;
  // The error_code overload does not throw; its value is passed on as the errno.
  const std::filesystem::path dir = std::filesystem::temp_directory_path(failed);
  if (failed) return std::unexpected(failed.value());
  if (cache == FileCache::Bypass) {
#if defined(O_TMPFILE) && defined(O_DIRECT)
    // O_DIRECT is offered only together with O_TMPFILE, so no named fallback ever bypasses the
    // cache.
    return opened(::open(dir.c_str(), O_TMPFILE | O_RDWR | O_EXCL | O_CLOEXEC | O_DIRECT, 0600));
#else
    return std::unexpected(ENOTSUP);
#endif
  }
#if defined(O_TMPFILE)
  // A file that never had a name.
  if (auto file = opened(::open(dir.c_str(), O_TMPFILE | O_RDWR | O_EXCL | O_CLOEXEC, 0600))) return file;
#endif
  // Reached when O_TMPFILE is not defined or fails (its error is dropped). The open descriptor
  // keeps the file alive after unlink removes its name.
  std::string name = (dir / "monitoring-XXXXXX").string();
  auto file = CreateTemporary(name);
  // The name is removed only when the file was created; a failed creation leaves nothing to
  // remove.
  if (file) ::unlink(name.c_str());
  return file;
}

Outcome<FileInfo> Status(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return std::unexpected(errno);
  return infoOf(st);
}

Outcome<FileInfo> LinkStatus(const std::string& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return std::unexpected(errno);
  return infoOf(st);
}

Outcome<std::string> ReadLink(const std::string& path) {
  // readlink writes no terminating null and returns the byte count, so the string is cut to that
  // count.
  std::string target(4096, '\0');
  const ssize_t n = ::readlink(path.c_str(), target.data(), target.size());
  if (n < 0) return std::unexpected(errno);
  target.resize(static_cast<std::size_t>(n));
  return target;
}

Outcome<std::vector<std::string>> DirectoryEntries(const std::string& dir) {
  DIR* stream = ::opendir(dir.c_str());
  if (stream == nullptr) return std::unexpected(errno);
  std::vector<std::string> names;
  // Entries come in the order readdir gives them, unsorted; a null entry ends the loop.
  while (const dirent* entry = ::readdir(stream)) {
    const std::string_view name = entry->d_name;
    if (name != "." && name != "..") names.emplace_back(name);
  }
  ::closedir(stream);
  return names;
}

Done Rename(const std::string& from, const std::string& to) { return done(::rename(from.c_str(), to.c_str())); }

#if defined(__linux__) && defined(RENAME_EXCHANGE)
Done Exchange(const std::string& a, const std::string& b) {
  return done(::renameat2(AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_EXCHANGE));
}
Done RenameNoReplace(const std::string& from, const std::string& to) {
  // RENAME_NOREPLACE fails with EEXIST when to exists, within the same call.
  return done(::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE));
}
#else
// Systems without renameat2: the callers fall back to a check and a rename.
Done Exchange(const std::string&, const std::string&) { return std::unexpected(ENOSYS); }
Done RenameNoReplace(const std::string&, const std::string&) { return std::unexpected(ENOSYS); }
#endif

Done Remove(const std::string& path) { return done(::unlink(path.c_str())); }

Done MakeDirectory(const std::string& path, unsigned mode) {
  return done(::mkdir(path.c_str(), static_cast<mode_t>(mode)));
}

void SyncDirectory(const std::string& dir) {
  // O_DIRECTORY makes the open fail unless dir is a folder; any failure is ignored here.
  const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  // Best effort: the rename is already visible; this only makes it durable.
  (void)::fsync(fd);
  ::close(fd);
}

// The buffer is for the strings of the passwd entry; if it is too small, getpwuid_r fails and ""
// comes back.
std::string UserDatabaseHome() {
  std::string buffer(16384, '\0');
  passwd entry{};
  passwd* found = nullptr;
  // Looks up the real user id; found stays null when the user has no entry.
  if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr) {
    return "";
  }
  return found->pw_dir == nullptr ? "" : found->pw_dir;
}

}  // namespace monitoring::os
