/*
 * Sets and lists the process environment through the C library.
 */
#include <cerrno>
#include <cstdlib>

#include "os/surface/environment_writes.hpp"

extern char** environ;

namespace monitoring::os {

// An overwrite flag of 1 replaces an existing value.
int Setenv(const char* name, const char* value) { return ::setenv(name, value, 1) == 0 ? 0 : errno; }

std::vector<std::string> EnvironmentEntries() {
  std::vector<std::string> entries;
  // A null environ yields an empty list.
  for (char** entry = environ; entry && *entry; ++entry) entries.emplace_back(*entry);
  return entries;
}

}  // namespace monitoring::os
