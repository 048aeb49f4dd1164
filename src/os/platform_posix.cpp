#include "os/platform.hpp"

namespace monitoring::os {

// The POSIX systems a build of these sources targets.
const char* SystemName() {
#if defined(__APPLE__)
  return "darwin";
#elif defined(__linux__)
  return "linux";
#else
  return "unknown";
#endif
}

}  // namespace monitoring::os
