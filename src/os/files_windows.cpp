/*
 * Implements the file layer with Win32 handles stored in the File's integer and converts Win32
 * errors with LastErrno. Every open goes through open() with full sharing. Status reads
 * information through a handle opened with no access. FileInfo is rebuilt from
 * BY_HANDLE_FILE_INFORMATION, with fixed mode bits. Replacing renames wait up to two seconds for
 * another program that holds the target.
 */
#include <windows.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <limits>
#include <random>
#include <thread>

#include "os/files.hpp"
#include "os/system_error_windows.hpp"
#include "os/wide_text.hpp"

namespace monitoring::os {
namespace {

// INVALID_HANDLE_VALUE is the handle whose value is -1, the same as kNone, so no valid handle is
// mistaken for none.
HANDLE handleOf(std::intptr_t native) { return reinterpret_cast<HANDLE>(native); }
std::intptr_t nativeOf(HANDLE handle) { return reinterpret_cast<std::intptr_t>(handle); }

// Every open shares reading, writing and deleting: a reader of ours never
// stops another program (the host) from replacing the file.
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// 100 ns intervals between 1601 and 1970.
constexpr unsigned long long kEpochOffset = 116444736000000000ULL;

FileInfo infoOf(const BY_HANDLE_FILE_INFORMATION& data, DWORD type) {
  FileInfo info;
  // The reparse point is checked first, so a link to a folder is reported as Link, not Directory.
  if (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) {
    info.type = FileType::Link;
  } else if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
    info.type = FileType::Directory;
  } else {
    info.type = type == FILE_TYPE_DISK ? FileType::Regular : FileType::Other;
  }
  info.device = data.dwVolumeSerialNumber;
  // The volume serial number and the 64-bit file index identify the file, as device and inode do
  // on POSIX.
  info.inode = (static_cast<unsigned long long>(data.nFileIndexHigh) << 32) | data.nFileIndexLow;
  info.size = static_cast<long long>((static_cast<unsigned long long>(data.nFileSizeHigh) << 32) | data.nFileSizeLow);
  const unsigned long long ticks =
      (static_cast<unsigned long long>(data.ftLastWriteTime.dwHighDateTime) << 32) | data.ftLastWriteTime.dwLowDateTime;
  // Times before 1970 clamp to 0. A time 15,000,000 ticks after kEpochOffset gives 1 second and
  // 5,000,000 × 100 = 500,000,000 ns.
  const unsigned long long sinceEpoch = ticks > kEpochOffset ? ticks - kEpochOffset : 0;
  info.modifiedSeconds = static_cast<long long>(sinceEpoch / 10000000ULL);
  info.modifiedNanoseconds = static_cast<long long>(sinceEpoch % 10000000ULL) * 100;
  // The profile's access control list guards the user's files; the bits are
  // what the POSIX build would give them.
  info.mode = info.type == FileType::Directory ? 0700 : 0600;
  // Always true here; the Windows build never compares owners.
  info.ownedByUser = true;
  return info;
}

Outcome<FileInfo> infoOfHandle(HANDLE handle) {
  const DWORD type = GetFileType(handle);
  BY_HANDLE_FILE_INFORMATION data{};
  // Pipes, consoles and other handles that are not disk files get Other with every other field
  // left at its default; they are not queried.
  if (type != FILE_TYPE_DISK) {
    FileInfo info;
    info.type = FileType::Other;
    return info;
  }
  if (!GetFileInformationByHandle(handle, &data)) return std::unexpected(LastErrno());
  return infoOf(data, type);
}

Outcome<File> open(const std::string& path, DWORD access, DWORD disposition, DWORD flags) {
  // FILE_ATTRIBUTE_NORMAL is combined with the caller's flags, which can add open flags or further
  // attributes.
  HANDLE h = CreateFileW(Widen(path).c_str(), access, kShareAll, nullptr, disposition,
                         FILE_ATTRIBUTE_NORMAL | flags, nullptr);
  if (h == INVALID_HANDLE_VALUE) return std::unexpected(LastErrno());
  return File(nativeOf(h));
}

Outcome<FileInfo> statusOf(const std::string& path, bool followLinks) {
  // FILE_FLAG_BACKUP_SEMANTICS opens folders too; no access is needed to
  // read the information.
  const DWORD flags = FILE_FLAG_BACKUP_SEMANTICS | (followLinks ? 0 : FILE_FLAG_OPEN_REPARSE_POINT);
  // Access 0 is enough to read the information, so even a file that is locked against reading can
  // be examined; the handle is closed before returning.
  HANDLE h = CreateFileW(Widen(path).c_str(), 0, kShareAll, nullptr, OPEN_EXISTING, flags, nullptr);
  if (h == INVALID_HANDLE_VALUE) return std::unexpected(LastErrno());
  auto info = infoOfHandle(h);
  CloseHandle(h);
  return info;
}

// Another program that holds the target open without sharing its deletion
// (an editor, a virus scanner) makes a replace fail for a moment: wait for
// it a little, as long as the lock of our own writers does.
template <class Move>
Done retryWhileHeld(Move move) {
  // Polls every 20 ms for about two seconds. An access denial that never clears also waits out the
  // whole two seconds.
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  for (;;) {
    if (move()) return {};
    // Read immediately after the failed move, before the clock or the sleep can change it.
    const DWORD error = GetLastError();
    const bool held = error == ERROR_SHARING_VIOLATION || error == ERROR_ACCESS_DENIED || error == ERROR_LOCK_VIOLATION;
    if (!held || std::chrono::steady_clock::now() >= until) return std::unexpected(ErrnoOf(error));
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

}  // namespace

File::~File() {
  if (handle_ != kNone) CloseHandle(handleOf(handle_));
}

File& File::operator=(File&& other) noexcept {
  if (this != &other) {
    if (handle_ != kNone) CloseHandle(handleOf(handle_));
    handle_ = other.handle_;
    other.handle_ = kNone;
  }
  return *this;
}

Outcome<std::size_t> File::Read(char* buffer, std::size_t size) {
  DWORD n = 0;
  // A DWORD count cannot hold sizes above 4 GiB, so one read asks for at most 1 GiB; the caller
  // reads again for the rest.
  const DWORD want = size > (1u << 30) ? (1u << 30) : static_cast<DWORD>(size);
  if (!ReadFile(handleOf(handle_), buffer, want, &n, nullptr)) {
    // A pipe whose writer closed, or a read past the end, reports the end as 0 bytes, as POSIX
    // read does.
    if (GetLastError() == ERROR_BROKEN_PIPE || GetLastError() == ERROR_HANDLE_EOF) return 0;
    return std::unexpected(LastErrno());
  }
  return static_cast<std::size_t>(n);
}

Done File::WriteAll(std::string_view bytes) {
  while (!bytes.empty()) {
    DWORD n = 0;
    // Split into writes of at most 1 GiB; a 3 GiB string takes at least three passes.
    const DWORD want = bytes.size() > (1u << 30) ? (1u << 30) : static_cast<DWORD>(bytes.size());
    if (!WriteFile(handleOf(handle_), bytes.data(), want, &n, nullptr)) return std::unexpected(LastErrno());
    if (n == 0) return std::unexpected(EIO);
    bytes.remove_prefix(n);
  }
  return {};
}

Outcome<FileInfo> File::Info() const { return infoOfHandle(handleOf(handle_)); }

// Windows has no mode bits here, so this always succeeds and changes nothing.
Done File::SetMode(unsigned) { return {}; }

Done File::Sync() {
  if (!FlushFileBuffers(handleOf(handle_))) return std::unexpected(LastErrno());
  return {};
}

Done File::Seek(std::uint64_t offset) {
  if (offset > static_cast<std::uint64_t>(std::numeric_limits<LONGLONG>::max())) return std::unexpected(EOVERFLOW);
  LARGE_INTEGER at{};
  at.QuadPart = static_cast<LONGLONG>(offset);
  if (!SetFilePointerEx(handleOf(handle_), at, nullptr, FILE_BEGIN)) return std::unexpected(LastErrno());
  return {};
}

Done File::Close() {
  HANDLE h = handleOf(handle_);
  // Cleared before closing, so the destructor never closes the handle a second time.
  handle_ = kNone;
  if (!CloseHandle(h)) return std::unexpected(LastErrno());
  return {};
}

Outcome<bool> File::TryLock() {
  // A zeroed OVERLAPPED starts the range at offset 0, and the MAXDWORD pair of lengths covers the
  // whole file, including bytes not yet written.
  OVERLAPPED whole{};
  if (LockFileEx(handleOf(handle_), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, MAXDWORD, MAXDWORD,
                 &whole)) {
    return true;
  }
  // Both errors count as the lock being held elsewhere, so the result is false rather than an
  // error.
  if (GetLastError() == ERROR_LOCK_VIOLATION || GetLastError() == ERROR_IO_PENDING) return false;
  return std::unexpected(LastErrno());
}

Outcome<File> OpenForReading(const std::string& path, Links links) {
  const DWORD noFollow = links == Links::Refuse ? FILE_FLAG_OPEN_REPARSE_POINT : 0;
  // Without backup semantics a folder fails with EACCES, which leads to the second attempt below.
  auto file = open(path, GENERIC_READ, OPEN_EXISTING, noFollow);
  if (!file && file.error() == EACCES) {
    // A folder opens only with backup semantics; it is then told by Info().
    if (auto folder = open(path, GENERIC_READ, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | noFollow)) return folder;
  }
  if (file && links == Links::Refuse) {
    // With FILE_FLAG_OPEN_REPARSE_POINT the link itself was opened, and Info reports it as Link.
    if (auto info = file->Info(); info && info->type == FileType::Link) return std::unexpected(ELOOP);
  }
  return file;
}

Outcome<File> OpenForAppending(const std::string& path, unsigned) {
  // A link (a reparse point) is opened as itself, never followed, and then
  // refused as no regular file; so is a device or a pipe.
  auto file = open(path, FILE_APPEND_DATA | SYNCHRONIZE, OPEN_ALWAYS, FILE_FLAG_OPEN_REPARSE_POINT);
  if (!file) return file;
  auto info = file->Info();
  if (!info) return std::unexpected(info.error());
  if (info->type == FileType::Link) return std::unexpected(ELOOP);
  // A pipe or device gets ENXIO, the error the POSIX build gives for a FIFO with no reader.
  if (info->type == FileType::Other) return std::unexpected(ENXIO);
  return file;
}

Outcome<File> OpenLockFile(const std::string& path, unsigned) {
  // Read and write access are requested so that LockFileEx can lock the file.
  return open(path, GENERIC_READ | GENERIC_WRITE, OPEN_ALWAYS, FILE_FLAG_OPEN_REPARSE_POINT);
}

Outcome<File> CreateTemporary(std::string& pathTemplate, std::size_t suffixLength) {
  static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  // Needs six characters in front of the suffix; "a.log" with suffixLength 4 gives EINVAL.
  if (pathTemplate.size() < 6 + suffixLength) return std::unexpected(EINVAL);
  const std::size_t end = pathTemplate.size() - suffixLength;
  std::random_device seed;
  std::mt19937 random(seed());
  for (int attempt = 0; attempt < 100; ++attempt) {
    // Whatever six characters stand before the suffix are replaced, not only X's; each draws from
    // the 62 letters and digits, excluding the string's terminator.
    for (std::size_t i = end - 6; i < end; ++i) {
      pathTemplate[i] = kLetters[random() % (sizeof kLetters - 1)];
    }
    auto file = open(pathTemplate, GENERIC_READ | GENERIC_WRITE, CREATE_NEW, 0);
    // CREATE_NEW refuses an existing name. Only EEXIST retries with new letters; success or any
    // other error returns at once.
    if (file || file.error() != EEXIST) return file;
  }
  return std::unexpected(EEXIST);
}

Outcome<File> CreateNamelessTemporary(FileCache cache) {
  // The Windows file always goes through the system's cache.
  if (cache == FileCache::Bypass) return std::unexpected(ENOTSUP);
  std::error_code failed;
  const std::filesystem::path dir = std::filesystem::temp_directory_path(failed);
  // The cause of the failure is not kept; every failure to find the folder becomes EIO.
  if (failed) return std::unexpected(EIO);
  const std::u8string path = (dir / "monitoring-XXXXXX").u8string();
  // The UTF-8 bytes of the path are copied one char at a time into the narrow string that open
  // widens.
  std::string name(path.begin(), path.end());
  static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  std::random_device seed;
  std::mt19937 random(seed());
  for (int attempt = 0; attempt < 100; ++attempt) {
    // The last six characters, the X's of the name above, are replaced on each attempt.
    for (std::size_t i = name.size() - 6; i < name.size(); ++i) name[i] = kLetters[random() % (sizeof kLetters - 1)];
    // Deleted when closed, which the process's end does too.
    auto file = open(name, GENERIC_READ | GENERIC_WRITE, CREATE_NEW, FILE_FLAG_DELETE_ON_CLOSE | FILE_ATTRIBUTE_TEMPORARY);
    if (file || file.error() != EEXIST) return file;
  }
  return std::unexpected(EEXIST);
}

Outcome<FileInfo> Status(const std::string& path) { return statusOf(path, true); }
Outcome<FileInfo> LinkStatus(const std::string& path) { return statusOf(path, false); }

// Links are not followed on Windows: a reparse point is refused where a
// regular file is wanted.
Outcome<std::string> ReadLink(const std::string&) { return std::unexpected(EINVAL); }

Outcome<std::vector<std::string>> DirectoryEntries(const std::string& dir) {
  WIN32_FIND_DATAW entry{};
  // The search pattern "\*" lists everything in dir; the first entry is filled in by
  // FindFirstFileW itself, hence the do-while.
  HANDLE search = FindFirstFileW(Widen(dir + "\\*").c_str(), &entry);
  if (search == INVALID_HANDLE_VALUE) return std::unexpected(LastErrno());
  std::vector<std::string> names;
  do {
    const std::wstring_view name = entry.cFileName;
    if (name != L"." && name != L"..") names.push_back(Narrow(name));
  } while (FindNextFileW(search, &entry));
  FindClose(search);
  return names;
}

Done Rename(const std::string& from, const std::string& to) {
  const std::wstring source = Widen(from), target = Widen(to);
  // The paths are widened once, outside the lambda, so each retry reuses them.
  return retryWhileHeld([&] {
    // MOVEFILE_WRITE_THROUGH returns only after the move is flushed to the disk, which is why
    // SyncDirectory has nothing to do.
    return MoveFileExW(source.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
  });
}

Done Exchange(const std::string&, const std::string&) { return std::unexpected(ENOSYS); }

Done RenameNoReplace(const std::string& from, const std::string& to) {
  // Without MOVEFILE_REPLACE_EXISTING the move fails when the target exists.
  if (MoveFileExW(Widen(from).c_str(), Widen(to).c_str(), MOVEFILE_WRITE_THROUGH)) return {};
  return std::unexpected(LastErrno());
}

Done Remove(const std::string& path) {
  if (!DeleteFileW(Widen(path).c_str())) return std::unexpected(LastErrno());
  return {};
}

Done MakeDirectory(const std::string& path, unsigned) {
  // Created with the default security of the parent folder; the mode is ignored.
  if (!CreateDirectoryW(Widen(path).c_str(), nullptr)) return std::unexpected(LastErrno());
  return {};
}

// MOVEFILE_WRITE_THROUGH already waited for the rename to reach the disk.
void SyncDirectory(const std::string&) {}

// Always "", so on Windows the home comes only from the environment.
std::string UserDatabaseHome() { return ""; }

}  // namespace monitoring::os
