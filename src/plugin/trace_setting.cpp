#include "plugin/trace_setting.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <memory>

#include "core/http_trace.hpp"
#include "sdk/i18n/i18n.hpp"
#include "text/ascii.hpp"

namespace monitoring::plugin {
namespace {

// Creates the file with mode 0600 when it is missing (an existing file keeps
// its mode) and opens it for appending. Answers the failure's text.
std::string openTraceFile(const std::string& path, std::shared_ptr<std::ofstream>& out) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return "open " + path + ": " + std::strerror(errno);
  ::close(fd);
  out = std::make_shared<std::ofstream>(path, std::ios::binary | std::ios::app);
  if (!*out) return "open " + path + ": the file cannot be written";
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
  std::shared_ptr<std::ofstream> file;
  if (std::string failure = openTraceFile(setting, file); !failure.empty()) {
    err << sdk::i18n::T("An error occurred when creating log file '{{.Path}}':\n{{.Error}}\n\n",
                        {{"Path", setting}, {"Error", failure}});
    err.flush();
    return;
  }
  core::StartHTTPTrace(std::move(file), runtimeHeading());
}

void StopTrace() { core::StopHTTPTrace(); }

}  // namespace monitoring::plugin
