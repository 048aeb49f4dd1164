// The metadata answer and the help read nothing but the host files (and list
// their directories, for what an interrupted save left there) and open no
// connection: the host asks for them often and may do so offline.
#include <filesystem>
#include <fstream>
#include <regex>

#include <gtest/gtest.h>

#include "plugin/plugin_process.hpp"

namespace monitoring::plugin::testing {
namespace {

// The system call lines of a traced run: files opened and sockets created.
struct Trace {
  int status = -1;
  std::string err;
  std::vector<std::string> files;
  int sockets = 0;
};

Trace traceRun(const ConfigHome& home, const std::vector<std::string>& args) {
  const auto log = home.Path() / "trace.txt";
  std::vector<std::string> traced = {"-f", "-qq", "-e", "trace=open,openat,socket,connect", "-o", log.string(),
                                     PluginPath()};
  traced.insert(traced.end(), args.begin(), args.end());
  // The leak checker of sanitizer builds refuses to run under a tracer.
  const auto result = RunProgram(home, "/usr/bin/strace", traced, {{"ASAN_OPTIONS", "detect_leaks=0"}});
  Trace trace;
  trace.status = result.status;
  trace.err = result.err;
  if (result.status != 0) return trace;
  std::ifstream in(log);
  static const std::regex opened(R"re(open(at)?\([^"]*"([^"]*)")re");
  for (std::string line; std::getline(in, line);) {
    std::smatch match;
    if (std::regex_search(line, match, opened)) {
      const std::string path = match[2];
      // The loader, the C library's own locale data and the system's
      // configuration are not the program's reads.
      if (path.starts_with("/lib") || path.starts_with("/usr/lib") || path.starts_with("/etc/") ||
          path.starts_with("/usr/share/locale") || path.starts_with("/proc/") || path.starts_with("/sys/"))
        continue;
      trace.files.push_back(path);
    }
    if (line.find("socket(") != std::string::npos || line.find("connect(") != std::string::npos) ++trace.sockets;
  }
  return trace;
}

bool canTrace() {
  if (!std::filesystem::exists("/usr/bin/strace")) return false;
  ConfigHome home;
  return RunProgram(home, "/usr/bin/strace", {"-qq", "-o", "/dev/null", "/bin/true"}).status == 0;
}

TEST(PluginFootprint, MetadataAndHelpReadOnlyTheHostFilesAndOpenNoConnection) {
  if (!canTrace()) GTEST_SKIP() << "strace is not available or not permitted here";
  ConfigHome home;
  // A token that would need renewing before any command: help and version
  // must not renew it, nor touch the network in any other way.
  home.WriteHostFile(LoggedInHostFile(MakeToken(60), "refresh-1", "http://127.0.0.1:9"));
  const std::string hostFile = home.HostFile().string();
  const std::string cfFile = (home.Path() / ".cf" / "config.json").string();
  for (const auto& args : std::vector<std::vector<std::string>>{{"SendMetadata"},
                                                                 {"--help"},
                                                                 {"platform-metrics-receiver", "--help"},
                                                                 {"help", "alert", "list"},
                                                                 {"alert", "--help"},
                                                                 {"--version"}}) {
    SCOPED_TRACE(args.back());
    const auto trace = traceRun(home, args);
    ASSERT_EQ(trace.status, 0) << trace.err;
    EXPECT_EQ(trace.sockets, 0);
    ASSERT_FALSE(trace.files.empty());  // the host file at least
    for (const auto& file : trace.files) {
      EXPECT_TRUE(file == hostFile || file == cfFile || file == home.Path().string() ||
                  file == (home.Path() / ".cf").string())
          << file;
    }
  }
}

}  // namespace
}  // namespace monitoring::plugin::testing
