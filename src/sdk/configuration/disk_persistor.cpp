#include "sdk/configuration/persistor.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "sdk/configuration/atomic_file.hpp"
#include "sdk/configuration/paths.hpp"

namespace monitoring::sdk::configuration {
namespace {

std::string ErrnoText(int err) {
  std::string text = std::strerror(err);
  if (!text.empty() && text[0] >= 'A' && text[0] <= 'Z') text[0] = static_cast<char>(text[0] - 'A' + 'a');
  return text;
}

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

Result<ReadOutcome> ReadWholeFile(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT) return ReadOutcome{true, {}};
    return Fail("open " + path + ": " + ErrnoText(errno), ErrorKind::Io);
  }
  ReadOutcome out;
  char buf[16384];
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      const int err = errno;
      ::close(fd);
      return Fail("read " + path + ": " + ErrnoText(err), ErrorKind::Io);
    }
    if (n == 0) break;
    out.bytes.append(buf, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return out;
}

}  // namespace

bool DiskPersistor::Exists() const { return FileExists(path_); }

Result<LoadOutcome> DiskPersistor::Load(DataInterface& data) {
  if (auto s = MakeDirs(std::filesystem::path(path_).parent_path().string()); !s) {
    return std::unexpected(s.error());
  }
  auto read = ReadWholeFile(path_);
  if (!read) return std::unexpected(read.error());
  if (read->missing) {
    if (auto s = Save(data); !s) return std::unexpected(s.error());
    return LoadOutcome::Created;
  }
  if (auto s = data.Unmarshal(read->bytes); !s) {
    return Fail(path_ + ": " + s.error().message, ErrorKind::Config);
  }
  return LoadOutcome::Read;
}

Status DiskPersistor::Save(const DataInterface& data) {
  auto bytes = data.Marshal();
  if (!bytes) return std::unexpected(bytes.error());
  return WriteFileAtomic(path_, *bytes, filePermissions);
}

}  // namespace monitoring::sdk::configuration
