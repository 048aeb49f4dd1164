#include <cerrno>
#include <cstdlib>

#include "os/environment.hpp"

extern char** environ;

namespace monitoring::os {

const char* Getenv(const char* name) { return std::getenv(name); }

int Setenv(const char* name, const char* value) { return ::setenv(name, value, 1) == 0 ? 0 : errno; }
int Unsetenv(const char* name) { return ::unsetenv(name) == 0 ? 0 : errno; }

std::vector<std::string> EnvironmentEntries() {
  std::vector<std::string> entries;
  for (char** entry = environ; entry && *entry; ++entry) entries.emplace_back(*entry);
  return entries;
}

std::vector<std::string> Arguments(int argc, char** argv) {
  return argc > 1 ? std::vector<std::string>(argv + 1, argv + argc) : std::vector<std::string>();
}

}  // namespace monitoring::os
