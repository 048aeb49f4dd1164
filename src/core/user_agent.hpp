#pragma once
// User-agent texts: the core's default (per core line) and the client
// library header that the generated clients send with every request.

#include <string>

namespace monitoring::core {

// The two release lines of the core, named by what sets them apart. They
// share everything but the version in the default user agent and the logger
// (see logger.hpp).
enum class CoreLine {
  // Core line 4 ("4.10.0"), of the global search and resource manager
  // clients: one log output for every level, no request or response dumps.
  OneLogNoDumps,
  // Core line 5 ("5.0.0"), of the resource controller client: errors logged
  // to standard error, the rest to standard output, and the request and
  // response dumped at debug level.
  SplitLogWithDumps,
};

// "4.10.0" or "5.0.0".
const char* CoreVersion(CoreLine line);
// "corvan-cpp-sdk-core-<version> (arch=amd64; os=linux; gcc.version=12.2.0)".
std::string DefaultUserAgent(CoreLine line);
// "(lang=c++; arch=amd64; os=linux; gcc.version=12.2.0)": the build's system.
const std::string& GetSystemInfo();
// "platform-services-cpp-sdk/0.17.16 " + GetSystemInfo(), made once.
const std::string& ClientLibraryHeader();
inline constexpr const char* kClientLibraryVersion = "0.17.16";

}  // namespace monitoring::core
