#include "sdk/configuration/persistor.hpp"

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <thread>

#include <nlohmann/json.hpp>

#include "base/errno_text.hpp"
#include "os/files.hpp"
#include "sdk/configuration/atomic_file.hpp"
#include "sdk/configuration/paths.hpp"

namespace monitoring::sdk::configuration {
namespace {

// mkdir -p with 0700 for every directory it creates.
Status MakeDirs(const std::string& dir) {
  if (dir.empty() || FileExists(dir)) return {};
  const auto parent = ParentDir(dir);
  if (!parent.empty() && parent != dir) {
    if (auto s = MakeDirs(parent); !s) return s;
  }
  if (auto made = os::MakeDirectory(dir, dirPermissions); !made && made.error() != EEXIST) {
    return Fail("mkdir " + dir + ": " + ErrnoText(made.error()), ErrorKind::Io);
  }
  return {};
}

Error NotAConfigFile(const std::string& path, const std::string& why) {
  return Error(path + ": " + why, ErrorKind::Config);
}

FileSnapshot SnapshotOf(const os::FileInfo& info) {
  FileSnapshot snapshot;
  snapshot.device = info.device;
  snapshot.inode = info.inode;
  snapshot.size = info.size;
  snapshot.modifiedSeconds = info.modifiedSeconds;
  snapshot.modifiedNanoseconds = info.modifiedNanoseconds;
  return snapshot;
}

// Reads a configuration file, refusing anything that is not a regular file of
// a sensible size before reading a byte: a FIFO would block forever, a
// device such as /dev/zero would never end.
Result<FileSnapshot> ReadWholeFile(const std::string& path) {
  // Opening a FIFO does not wait for a writer.
  auto file = os::OpenForReading(path);
  if (!file) {
    if (file.error() == ENOENT) {
      FileSnapshot missing;
      missing.missing = true;
      return missing;
    }
    if (file.error() == ENXIO) return Fail(NotAConfigFile(path, "not a regular file"));
    return Fail("open " + path + ": " + ErrnoText(file.error()), ErrorKind::Io);
  }
  auto info = file->Info();
  if (!info) return Fail("stat " + path + ": " + ErrnoText(info.error()), ErrorKind::Io);
  if (info->type == os::FileType::Directory) return Fail("read " + path + ": " + ErrnoText(EISDIR), ErrorKind::Io);
  if (info->type != os::FileType::Regular) return Fail(NotAConfigFile(path, "not a regular file"));
  if (static_cast<std::uint64_t>(info->size) > kMaxConfigFileBytes) {
    return Fail(NotAConfigFile(path, "larger than 16 MiB"));
  }
  FileSnapshot out = SnapshotOf(*info);
  out.bytes.reserve(static_cast<std::size_t>(info->size));
  char buf[16384];
  for (;;) {
    auto read = file->Read(buf, sizeof buf);
    if (!read) return Fail("read " + path + ": " + ErrnoText(read.error()), ErrorKind::Io);
    const std::size_t n = *read;
    if (n == 0) break;
    out.bytes.append(buf, n);
    // The file may grow while it is read.
    if (out.bytes.size() > kMaxConfigFileBytes) return Fail(NotAConfigFile(path, "larger than 16 MiB"));
  }
  return out;
}

// Whether the file at path is still the one a reading saw: present or
// missing alike, and when present the same device and inode, size,
// modification time and content.
Result<bool> StillAsRead(const std::string& path, const FileSnapshot& seen) {
  const FileVersion version{seen.device, seen.inode, seen.size, seen.modifiedSeconds, seen.modifiedNanoseconds};
  auto match = CompareFile(path, version, seen.bytes);
  if (!match) return std::unexpected(match.error());
  if (*match == FileMatch::Missing) return seen.missing;
  return !seen.missing && *match == FileMatch::Same;
}

// The advisory lock of a file's writers: an exclusive lock of "<path>.lock"
// (flock, LockFileEx on Windows). Every writer of this program takes it for
// its read-compare-write; the wait is bounded so that a process stuck while
// holding it cannot hang a command.
class WriterLock {
 public:
  static constexpr auto kWait = std::chrono::seconds(2);

  explicit WriterLock(const std::string& path) {
    auto file = os::OpenLockFile(path + ".lock", filePermissions);
    if (!file) return;  // a directory we cannot write to: the save will say so
    file_ = std::move(*file);
    const auto until = std::chrono::steady_clock::now() + kWait;
    for (;;) {
      auto locked = file_.TryLock();
      if (!locked || *locked) return;
      if (std::chrono::steady_clock::now() >= until) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // Closing the file releases the lock, also when the process dies.
  }

 private:
  os::File file_;
};

Error LoadError(const std::string& path, const Error& decode) {
  return Error(path + ": " + decode.message, ErrorKind::Config);
}

// A file that is empty or stops in the middle of its document: what a reader
// sees while a writer that writes in place (truncate, then write, as the
// host does) is at work.
bool EndsEarly(const FileSnapshot& read, const Error& decode) {
  return read.bytes.empty() || decode.message.find("unexpected end of input") != std::string::npos;
}

// How long a reader waits before it reads a file that ended early once more.
constexpr auto kRereadWait = std::chrono::milliseconds(50);

// Reads the file and decodes it into record() (made afresh for every
// attempt). A file that ends early is read once more after a short wait
// before its error stands.
Result<FileSnapshot> ReadAndDecode(const std::string& path, const FreshRecord& record) {
  for (int attempt = 0;; ++attempt) {
    auto read = ReadWholeFile(path);
    if (!read) return std::unexpected(read.error());
    DataInterface& data = record();
    if (read->missing) return read;
    auto decoded = data.Unmarshal(read->bytes);
    if (decoded) return read;
    if (attempt == 0 && EndsEarly(*read, decoded.error())) {
      std::this_thread::sleep_for(kRereadWait);
      continue;
    }
    return Fail(LoadError(path, decoded.error()));
  }
}

// A save killed in its swap window leaves the file it swapped out under its
// temporary name; when that is another writer's newer file (a host that
// logged out while the save ran), it goes back before anything is read.
// Only under the writers' lock: a save of another run may be in its window
// right now, and judges that file itself.
// Best effort: a directory that refuses the rename still lets the file be
// read, and the next run tries again.
void RestoreSwappedOut(const std::string& path) {
  if (!HasTemporaryFiles(path)) return;
  WriterLock lock(path);
  (void)RestoreSwappedOutFile(path, [](std::string_view bytes) {
    return !bytes.empty() && bytes.front() == '{' && nlohmann::json::accept(bytes);
  });
}

}  // namespace

Result<bool> Persistor::Update(const FreshRecord& fresh, const Rewrite& rewrite) {
  auto loaded = Load(fresh());
  if (!loaded) return std::unexpected(loaded.error());
  auto document = rewrite(true);
  if (!document) return std::unexpected(document.error());
  if (*document == nullptr) return false;
  if (auto s = Save(**document); !s) return std::unexpected(s.error());
  return true;
}

bool DiskPersistor::Exists() const { return FileExists(path_); }

Result<LoadOutcome> DiskPersistor::Load(DataInterface& data) {
  if (auto s = MakeDirs(ParentDir(path_)); !s) {
    return std::unexpected(s.error());
  }
  RestoreSwappedOut(path_);
  auto same = [&data]() -> DataInterface& { return data; };
  auto read = ReadAndDecode(path_, same);
  if (!read) return std::unexpected(read.error());
  if (!read->missing) return LoadOutcome::Read;
  // Create it with the defaults, unless another writer did meanwhile.
  WriterLock lock(path_);
  read = ReadAndDecode(path_, same);
  if (!read) return std::unexpected(read.error());
  if (!read->missing) return LoadOutcome::Read;
  auto created = Replace(data, &*read);
  if (!created) return std::unexpected(created.error());
  if (*created) return LoadOutcome::Created;
  // The host created it between the check and the rename: read what it wrote.
  read = ReadAndDecode(path_, same);
  if (!read) return std::unexpected(read.error());
  return LoadOutcome::Read;
}

Status DiskPersistor::Save(const DataInterface& data) {
  auto replaced = Replace(data, nullptr);
  if (!replaced) return std::unexpected(replaced.error());
  return {};
}

Result<bool> DiskPersistor::Replace(const DataInterface& data, const FileSnapshot* expected) {
  auto bytes = data.Marshal();
  if (!bytes) return std::unexpected(bytes.error());
  if (expected == nullptr) return WriteFileAtomicIf(path_, *bytes, filePermissions, {});
  return WriteFileAtomicIf(path_, *bytes, filePermissions,
                           [&](const std::string& path) { return StillAsRead(path, *expected); });
}

Result<bool> DiskPersistor::Update(const FreshRecord& fresh, const Rewrite& rewrite) {
  WriterLock lock(path_);
  for (int round = 0; round < kUpdateRounds; ++round) {
    auto read = ReadAndDecode(path_, fresh);
    if (!read) return std::unexpected(read.error());
    auto document = rewrite(!read->missing);
    if (!document) return std::unexpected(document.error());
    if (*document == nullptr) return false;
    auto replaced = Replace(**document, &*read);
    if (!replaced) return std::unexpected(replaced.error());
    if (*replaced) return true;
    // Another writer replaced the file after it was read: apply the change
    // again to what it holds now.
  }
  return Fail(path_ + ": the file kept changing while it was saved (" + std::to_string(kUpdateRounds) + " attempts)",
              ErrorKind::Io);
}

}  // namespace monitoring::sdk::configuration
