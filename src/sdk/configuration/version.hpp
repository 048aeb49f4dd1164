#pragma once
// The version of the runtime library, stamped into the host file on every
// typed write so the host can tell which library last wrote it.

#include <string>

namespace monitoring::sdk::configuration {

struct VersionType {
  int Major = 0;
  int Minor = 0;
  int Build = 0;

  // "Major.Minor.Build", or "" when all three are zero.
  std::string String() const {
    if (Major == 0 && Minor == 0 && Build == 0) return "";
    return std::to_string(Major) + "." + std::to_string(Minor) + "." + std::to_string(Build);
  }
};

inline constexpr VersionType Version{0, 3, 0};

}  // namespace monitoring::sdk::configuration
