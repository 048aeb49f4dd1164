#include "plugin/trace_setting.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <streambuf>

#include "core/http_trace.hpp"
#include "i18n/i18n.hpp"
#include "sdk/i18n/i18n.hpp"
#include "text/ascii.hpp"
#include "text/visible.hpp"

namespace monitoring::plugin {
namespace {

// Writes to a file descriptor it owns: the trace keeps writing to the very
// file that was opened and checked, never to whatever a path names later.
class FileDescriptorBuffer final : public std::streambuf {
 public:
  explicit FileDescriptorBuffer(int fd) : fd_(fd) {}
  ~FileDescriptorBuffer() override {
    sync();
    ::close(fd_);
  }
  FileDescriptorBuffer(const FileDescriptorBuffer&) = delete;
  FileDescriptorBuffer& operator=(const FileDescriptorBuffer&) = delete;

 protected:
  std::streamsize xsputn(const char* data, std::streamsize size) override {
    return writeAll(data, static_cast<std::size_t>(size)) ? size : 0;
  }
  int_type overflow(int_type c) override {
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    const char byte = traits_type::to_char_type(c);
    return writeAll(&byte, 1) ? c : traits_type::eof();
  }
  int sync() override { return 0; }  // nothing is held back: each write goes straight to the file

 private:
  bool writeAll(const char* data, std::size_t size) {
    while (size > 0) {
      const ssize_t written = ::write(fd_, data, size);
      if (written < 0 && errno == EINTR) continue;
      if (written <= 0) return false;
      data += written;
      size -= static_cast<std::size_t>(written);
    }
    return true;
  }
  int fd_;
};

class FileDescriptorStream final : public std::ostream {
 public:
  explicit FileDescriptorStream(int fd) : std::ostream(nullptr), buffer_(fd) { rdbuf(&buffer_); }

 private:
  FileDescriptorBuffer buffer_;
};

// Why an open that refused the path refused it: a symbolic link (O_NOFOLLOW)
// or a FIFO or socket without a reader (O_NONBLOCK) gets a plainer word, in
// the user's language, than the system's.
std::string openFailure(const std::string& path, int err) {
  struct stat info {};
  if (err == ELOOP && ::lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode)) {
    return i18n::T("t_trace_file_symlink");
  }
  if (err == ENXIO && ::lstat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) {
    return i18n::T("t_trace_file_not_regular");
  }
  return std::strerror(err);
}

// Opens the trace file for appending, creating it with mode 0600 when it is
// missing (an existing file keeps its mode). The path is the user's, but what
// stands there may not be: a symbolic link is not followed (it would make the
// trace append to its target), a FIFO does not block the command before its
// first request, and anything but a regular file of the user's own is
// refused. Answers the failure's text.
std::string openTraceFile(const std::string& path, std::shared_ptr<std::ostream>& out) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
  if (fd < 0) return "open " + path + ": " + openFailure(path, errno);
  struct stat info {};
  std::string refusal;
  if (::fstat(fd, &info) != 0) {
    refusal = std::strerror(errno);
  } else if (!S_ISREG(info.st_mode)) {
    refusal = i18n::T("t_trace_file_not_regular");
  } else if (info.st_uid != ::geteuid()) {
    refusal = i18n::T("t_trace_file_foreign");
  }
  if (!refusal.empty()) {
    ::close(fd);
    return "open " + path + ": " + refusal;
  }
  out = std::make_shared<FileDescriptorStream>(fd);
  return "";
}

core::TraceHeading runtimeHeading() {
  return [](std::string_view id) { return sdk::i18n::T(id); };
}

}  // namespace

void StartTraceFromSetting(const std::string& setting, std::ostream& err) {
  const std::string wish = text::ToLowerAscii(setting);
  if (wish.empty() || wish == "false") return;
  if (wish == "true") {
    // Standard error belongs to the process: the trace only borrows it.
    core::StartHTTPTrace(std::shared_ptr<std::ostream>(&err, [](std::ostream*) {}), runtimeHeading());
    return;
  }
  std::shared_ptr<std::ostream> file;
  if (std::string failure = openTraceFile(setting, file); !failure.empty()) {
    // The path is the user's own text and the failure repeats it: shown
    // visible, as any text from outside.
    err << sdk::i18n::T("An error occurred when creating log file '{{.Path}}':\n{{.Error}}\n\n",
                        {{"Path", text::Visible(setting)}, {"Error", text::Visible(std::move(failure))}});
    err.flush();
    return;
  }
  core::StartHTTPTrace(std::move(file), runtimeHeading());
}

void StopTrace() { core::StopHTTPTrace(); }

}  // namespace monitoring::plugin
