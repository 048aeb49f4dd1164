#include "sdk/configuration/persistor.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <thread>

#include "base/errno_text.hpp"
#include "sdk/configuration/atomic_file.hpp"
#include "sdk/configuration/paths.hpp"

namespace monitoring::sdk::configuration {
namespace {

// mkdir -p with 0700 for every directory it creates.
Status MakeDirs(const std::string& dir) {
  if (dir.empty() || FileExists(dir)) return {};
  const auto parent = std::filesystem::path(dir).parent_path().string();
  if (!parent.empty() && parent != dir) {
    if (auto s = MakeDirs(parent); !s) return s;
  }
  if (::mkdir(dir.c_str(), dirPermissions) != 0 && errno != EEXIST) {
    return Fail("mkdir " + dir + ": " + ErrnoText(errno), ErrorKind::Io);
  }
  return {};
}

struct ReadOutcome {
  bool missing = false;
  std::string bytes;
};

class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  ~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

Error NotAConfigFile(const std::string& path, const std::string& why) {
  return Error(path + ": " + why, ErrorKind::Config);
}

// Reads a configuration file, refusing anything that is not a regular file of
// a sensible size before reading a byte: a FIFO would block forever, a
// device such as /dev/zero would never end.
Result<ReadOutcome> ReadWholeFile(const std::string& path) {
  // O_NONBLOCK: opening a FIFO must not wait for a writer.
  FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (fd.get() < 0) {
    if (errno == ENOENT) return ReadOutcome{true, {}};
    if (errno == ENXIO) return Fail(NotAConfigFile(path, "not a regular file"));
    return Fail("open " + path + ": " + ErrnoText(errno), ErrorKind::Io);
  }
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) return Fail("stat " + path + ": " + ErrnoText(errno), ErrorKind::Io);
  if (S_ISDIR(st.st_mode)) return Fail("read " + path + ": " + ErrnoText(EISDIR), ErrorKind::Io);
  if (!S_ISREG(st.st_mode)) return Fail(NotAConfigFile(path, "not a regular file"));
  if (static_cast<std::uint64_t>(st.st_size) > kMaxConfigFileBytes) {
    return Fail(NotAConfigFile(path, "larger than 16 MiB"));
  }
  ReadOutcome out;
  out.bytes.reserve(static_cast<std::size_t>(st.st_size));
  char buf[16384];
  for (;;) {
    const ssize_t n = ::read(fd.get(), buf, sizeof buf);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n < 0) return Fail("read " + path + ": " + ErrnoText(errno), ErrorKind::Io);
    if (n == 0) break;
    out.bytes.append(buf, static_cast<std::size_t>(n));
    // The file may grow while it is read.
    if (out.bytes.size() > kMaxConfigFileBytes) return Fail(NotAConfigFile(path, "larger than 16 MiB"));
  }
  return out;
}

// The advisory lock of a file's writers: flock on "<path>.lock". Every writer
// of this program takes it for its read-compare-write; the wait is bounded
// so that a process stuck while holding it cannot hang a command.
class WriterLock {
 public:
  static constexpr auto kWait = std::chrono::seconds(2);

  explicit WriterLock(const std::string& path)
      : fd_(::open((path + ".lock").c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, filePermissions)) {
    if (fd_.get() < 0) return;  // a directory we cannot write to: the save will say so
    const auto until = std::chrono::steady_clock::now() + kWait;
    while (::flock(fd_.get(), LOCK_EX | LOCK_NB) != 0) {
      if (errno != EWOULDBLOCK && errno != EINTR) return;
      if (std::chrono::steady_clock::now() >= until) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // Closing the descriptor releases the lock, also when the process dies.
  }

 private:
  FileDescriptor fd_;
};

Error LoadError(const std::string& path, const Error& decode) {
  return Error(path + ": " + decode.message, ErrorKind::Config);
}

}  // namespace

Result<bool> Persistor::Update(DataInterface& fresh, const Rewrite& rewrite) {
  auto loaded = Load(fresh);
  if (!loaded) return std::unexpected(loaded.error());
  auto document = rewrite(true);
  if (!document) return std::unexpected(document.error());
  if (*document == nullptr) return false;
  if (auto s = Save(**document); !s) return std::unexpected(s.error());
  return true;
}

bool DiskPersistor::Exists() const { return FileExists(path_); }

Result<LoadOutcome> DiskPersistor::Load(DataInterface& data) {
  if (auto s = MakeDirs(std::filesystem::path(path_).parent_path().string()); !s) {
    return std::unexpected(s.error());
  }
  auto read = ReadWholeFile(path_);
  if (!read) return std::unexpected(read.error());
  if (read->missing) {
    // Create it with the defaults, unless another writer did meanwhile.
    WriterLock lock(path_);
    read = ReadWholeFile(path_);
    if (!read) return std::unexpected(read.error());
    if (read->missing) {
      if (auto s = Save(data); !s) return std::unexpected(s.error());
      return LoadOutcome::Created;
    }
  }
  if (auto s = data.Unmarshal(read->bytes); !s) return Fail(LoadError(path_, s.error()));
  return LoadOutcome::Read;
}

Status DiskPersistor::Save(const DataInterface& data) {
  auto bytes = data.Marshal();
  if (!bytes) return std::unexpected(bytes.error());
  return WriteFileAtomic(path_, *bytes, filePermissions);
}

Result<bool> DiskPersistor::Update(DataInterface& fresh, const Rewrite& rewrite) {
  WriterLock lock(path_);
  auto read = ReadWholeFile(path_);
  if (!read) return std::unexpected(read.error());
  if (!read->missing) {
    if (auto s = fresh.Unmarshal(read->bytes); !s) return Fail(LoadError(path_, s.error()));
  }
  auto document = rewrite(!read->missing);
  if (!document) return std::unexpected(document.error());
  if (*document == nullptr) return false;
  if (auto s = Save(**document); !s) return std::unexpected(s.error());
  return true;
}

}  // namespace monitoring::sdk::configuration
