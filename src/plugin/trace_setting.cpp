#include "plugin/trace_setting.hpp"

#include <cerrno>
#include <cstring>
#include <memory>
#include <streambuf>

#include "core/tracing_transport.hpp"
#include "i18n/i18n.hpp"
#include "os/files.hpp"
#include "sdk/i18n/i18n.hpp"
#include "text/ascii.hpp"
#include "text/visible.hpp"

namespace monitoring::plugin {
namespace {

// Writes to a file it holds open: the trace keeps writing to the very file
// that was opened and checked, never to whatever a path names later.
class OpenFileBuffer final : public std::streambuf {
 public:
  explicit OpenFileBuffer(os::File file) : file_(std::move(file)) {}

 protected:
  std::streamsize xsputn(const char* data, std::streamsize size) override {
    return file_.WriteAll(std::string_view(data, static_cast<std::size_t>(size))) ? size : 0;
  }
  int_type overflow(int_type c) override {
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    const char byte = traits_type::to_char_type(c);
    return file_.WriteAll(std::string_view(&byte, 1)) ? c : traits_type::eof();
  }
  int sync() override { return 0; }  // nothing is held back: each write goes straight to the file

 private:
  os::File file_;
};

class OpenFileStream final : public std::ostream {
 public:
  explicit OpenFileStream(os::File file) : std::ostream(nullptr), buffer_(std::move(file)) { rdbuf(&buffer_); }

 private:
  OpenFileBuffer buffer_;
};

// Why an open that refused the path refused it: a symbolic link (not
// followed) or a FIFO or socket without a reader (not waited for) gets a
// plainer word, in the user's language, than the system's.
std::string openFailure(const std::string& path, int err) {
  const auto info = os::LinkStatus(path);
  if (err == ELOOP && info && info->type == os::FileType::Link) return i18n::T("t_trace_file_symlink");
  if (err == ENXIO && info && info->type != os::FileType::Regular) return i18n::T("t_trace_file_not_regular");
  return std::strerror(err);
}

// Opens the trace file for appending, creating it with mode 0600 when it is
// missing (an existing file keeps its mode). The path is the user's, but what
// stands there may not be: a symbolic link is not followed (it would make the
// trace append to its target), a FIFO does not block the command before its
// first request, and anything but a regular file of the user's own is
// refused. Answers the failure's text.
std::string openTraceFile(const std::string& path, std::shared_ptr<std::ostream>& out) {
  auto file = os::OpenForAppending(path, 0600);
  if (!file) return "open " + path + ": " + openFailure(path, file.error());
  const auto info = file->Info();
  std::string refusal;
  if (!info) {
    refusal = std::strerror(info.error());
  } else if (info->type != os::FileType::Regular) {
    refusal = i18n::T("t_trace_file_not_regular");
  } else if (!info->ownedByUser) {
    refusal = i18n::T("t_trace_file_foreign");
  }
  if (!refusal.empty()) return "open " + path + ": " + refusal;
  out = std::make_shared<OpenFileStream>(std::move(*file));
  return "";
}

core::TraceHeading runtimeHeading() {
  return [](std::string_view id) { return sdk::i18n::T(id); };
}

}  // namespace

std::shared_ptr<core::HTTPTrace> OpenTrace(const std::string& setting, std::ostream& err) {
  const std::string wish = text::ToLowerAscii(setting);
  if (wish.empty() || wish == "false") return nullptr;
  if (wish == "true") {
    // Standard error belongs to the process: the trace only borrows it.
    return std::make_shared<core::HTTPTrace>(std::shared_ptr<std::ostream>(&err, [](std::ostream*) {}),
                                             runtimeHeading());
  }
  std::shared_ptr<std::ostream> file;
  if (std::string failure = openTraceFile(setting, file); !failure.empty()) {
    // The path is the user's own text and the failure repeats it: shown
    // visible, as any text from outside.
    err << sdk::i18n::T("An error occurred when creating log file '{{.Path}}':\n{{.Error}}\n\n",
                        {{"Path", text::Visible(setting)}, {"Error", text::Visible(std::move(failure))}});
    err.flush();
    return nullptr;
  }
  return std::make_shared<core::HTTPTrace>(std::move(file), runtimeHeading());
}

}  // namespace monitoring::plugin
