#include "core/user_agent.hpp"

namespace monitoring::core {
namespace {

constexpr const char* Arch() {
#if defined(__x86_64__) || defined(_M_X64)
  return "amd64";
#elif defined(__i386__) || defined(_M_IX86)
  return "386";
#elif defined(__aarch64__) || defined(_M_ARM64)
  return "arm64";
#elif defined(__arm__)
  return "arm";
#else
  return "unknown";
#endif
}

constexpr const char* Os() {
#if defined(_WIN32)
  return "windows";
#elif defined(__APPLE__)
  return "darwin";
#elif defined(__linux__)
  return "linux";
#else
  return "unknown";
#endif
}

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

const char* CoreVersion(CoreLine line) { return line == CoreLine::OneLogNoDumps ? "4.10.0" : "5.0.0"; }

std::string DefaultUserAgent(CoreLine line) {
  return std::string("corvan-cpp-sdk-core-") + CoreVersion(line) + " (arch=" + Arch() + "; os=" + Os() + "; " +
         RuntimePair() + ")";
}

const std::string& GetSystemInfo() {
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
