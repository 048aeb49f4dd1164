/*
 * Builds the user-agent texts from the architecture, system and compiler of the build.
 * GetSystemInfo and ClientLibraryHeader are built once, in function-local statics, and returned by
 * reference.
 */
#include "core/user_agent.hpp"

#include "os/platform.hpp"

namespace monitoring::core {
namespace {

// The system and processor the program was built for (os/platform.hpp).
const char* Arch() { return os::ArchitectureName(); }
const char* Os() { return os::SystemName(); }

// Clang is tested first because it also defines __GNUC__, and would otherwise report as GCC.
std::string RuntimePair() {
#if defined(__clang__)
  return std::string("clang.version=") + __clang_version__;
#elif defined(__GNUC__)
  return "gcc.version=" + std::to_string(__GNUC__) + "." + std::to_string(__GNUC_MINOR__) + "." +
         std::to_string(__GNUC_PATCHLEVEL__);
#else
  return "compiler.version=unknown";
#endif
}

}  // namespace

// Any line other than OneLogNoDumps gets the "5.0.0" version.
const char* CoreVersion(CoreLine line) { return line == CoreLine::OneLogNoDumps ? "4.10.0" : "5.0.0"; }

std::string DefaultUserAgent(CoreLine line) {
  return std::string("corvan-cpp-sdk-core-") + CoreVersion(line) + " (arch=" + Arch() + "; os=" + Os() + "; " +
         RuntimePair() + ")";
}

const std::string& GetSystemInfo() {
  // Function-local static initialization is thread-safe, so concurrent first calls build the text
  // once.
  static const std::string info =
      std::string("(lang=c++; arch=") + Arch() + "; os=" + Os() + "; " + RuntimePair() + ")";
  return info;
}

const std::string& ClientLibraryHeader() {
  static const std::string header =
      std::string("platform-services-cpp-sdk/") + kClientLibraryVersion + " " + GetSystemInfo();
  return header;
}

}  // namespace monitoring::core
