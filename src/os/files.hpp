#pragma once
// Files as the configuration and the trace use them. Failures are the
// system's error as an errno value (ENOENT, EACCES...; on Windows the
// system's error code mapped to the nearest one), so callers word them the
// same way on every system.

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

namespace monitoring::os {

template <class T>
using Outcome = std::expected<T, int>;
using Done = std::expected<void, int>;

enum class FileType { Regular, Directory, Link, Other };

struct FileInfo {
  FileType type = FileType::Other;
  // Which file this is: device and inode, or on Windows the volume serial
  // number and the file index.
  unsigned long long device = 0;
  unsigned long long inode = 0;
  long long size = 0;
  long long modifiedSeconds = 0;
  long long modifiedNanoseconds = 0;
  unsigned mode = 0;         // permission bits (0600 on Windows, where the profile's ACL rules)
  bool ownedByUser = true;   // the file's owner is this process's user (always on Windows)
};

// An open file, closed when it goes.
class File {
 public:
  File() = default;
  explicit File(std::intptr_t native) : handle_(native) {}
  ~File();
  File(File&& other) noexcept : handle_(other.handle_) { other.handle_ = kNone; }
  File& operator=(File&& other) noexcept;
  File(const File&) = delete;
  File& operator=(const File&) = delete;

  bool IsOpen() const { return handle_ != kNone; }
  // Up to size bytes; 0 at the end. Interrupted reads are retried.
  Outcome<std::size_t> Read(char* buffer, std::size_t size);
  Done WriteAll(std::string_view bytes);
  Outcome<FileInfo> Info() const;
  Done SetMode(unsigned mode);
  // Flushes what was written to the disk.
  Done Sync();
  // The next read or write starts `offset` bytes into the file.
  Done Seek(std::uint64_t offset);
  Done Close();
  // Takes the exclusive lock of the whole file without waiting: false while
  // another holder has it. Closing the file (also by the process's end)
  // releases it.
  Outcome<bool> TryLock();

 private:
  static constexpr std::intptr_t kNone = -1;
  std::intptr_t handle_ = kNone;
};

enum class Links { Follow, Refuse };
// Opens an existing file for reading without waiting for anything: a FIFO
// or device opens without blocking and is told by Info() (or fails with
// ENXIO); ENOENT when nothing is there. With Links::Refuse a final symbolic
// link is not followed (ELOOP).
Outcome<File> OpenForReading(const std::string& path, Links links = Links::Follow);
// Opens for appending, creating the file with mode when it is missing. A
// symbolic link is not followed (ELOOP); a FIFO without a reader fails with
// ENXIO instead of waiting.
Outcome<File> OpenForAppending(const std::string& path, unsigned mode);
// Opens (creating with mode) a lock file; a symbolic link is not followed.
Outcome<File> OpenLockFile(const std::string& path, unsigned mode);
// Creates a new file whose name is pathTemplate with the six characters
// "XXXXXX" in front of its last suffixLength characters replaced;
// pathTemplate then holds the name.
Outcome<File> CreateTemporary(std::string& pathTemplate, std::size_t suffixLength = 0);
// Whether a file's contents pass through the system's cache of them.
enum class FileCache { Use, Bypass };
// Reads and writes of a file that bypasses the cache take whole blocks of
// this size at offsets of whole blocks, to and from memory aligned as much.
inline constexpr std::size_t kUncachedBlock = std::size_t{64} << 10;
// Creates a file without a name in the system's directory for temporary
// files, for reading and writing by this user only: nothing else can open
// it, and it goes away with the process, however that ends (where the
// file system cannot make a nameless file, a fresh name is removed at once;
// on Windows the file is deleted when it is closed). FileCache::Bypass asks
// for one whose contents go to the disk and back without the system's cache
// (O_DIRECT), and fails (EINVAL, ENOTSUP) where the system or the file
// system has none.
Outcome<File> CreateNamelessTemporary(FileCache cache = FileCache::Use);

// The file at path (links followed) or the link itself (LinkStatus).
Outcome<FileInfo> Status(const std::string& path);
Outcome<FileInfo> LinkStatus(const std::string& path);
// Where a symbolic link points; EINVAL when path is no link.
Outcome<std::string> ReadLink(const std::string& path);
// The names in a folder (without "." and "..").
Outcome<std::vector<std::string>> DirectoryEntries(const std::string& dir);

// Puts from in place of to, replacing it, in one step.
Done Rename(const std::string& from, const std::string& to);
// Swaps two files in one step. ENOSYS, EINVAL or EOPNOTSUPP where the system
// or the file system cannot.
Done Exchange(const std::string& a, const std::string& b);
// Renames only when to does not exist (EEXIST otherwise); ENOSYS, EINVAL or
// EOPNOTSUPP where that cannot be done in one step.
Done RenameNoReplace(const std::string& from, const std::string& to);
Done Remove(const std::string& path);
Done MakeDirectory(const std::string& path, unsigned mode);
// Makes the folder's entries (a rename in it) durable, where the system
// needs that asked; best effort.
void SyncDirectory(const std::string& dir);

// The user's home from the system's user database, or "" (Windows has no
// such fallback: the environment rule decides there).
std::string UserDatabaseHome();

}  // namespace monitoring::os
