/*
 * Passes the environment and arguments through as the C library gives them: Getenv is getenv, and
 * Arguments copies argv after the program name.
 */
#include <cstdlib>

#include "os/environment.hpp"

namespace monitoring::os {

const char* Getenv(const char* name) { return std::getenv(name); }

std::vector<std::string> Arguments(int argc, char** argv) {
  return argc > 1 ? std::vector<std::string>(argv + 1, argv + argc) : std::vector<std::string>();
}

}  // namespace monitoring::os
