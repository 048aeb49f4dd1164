#include "base/version.hpp"

namespace monitoring {

// The numbers come from the build (project(... VERSION ...)), for this file only.
VersionNumbers ProgramVersion() {
  return {MONITORING_VERSION_MAJOR, MONITORING_VERSION_MINOR, MONITORING_VERSION_PATCH};
}

}  // namespace monitoring
