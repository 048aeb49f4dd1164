/*
 * Wraps POSIX setenv and unsetenv, returning 0 on success or errno on failure.
 */
#include <cerrno>
#include <cstdlib>

#include "support/environment_writes.hpp"

namespace monitoring::test_support {

// The 1 overwrites any existing value.
int Setenv(const char* name, const char* value) { return ::setenv(name, value, 1) == 0 ? 0 : errno; }
int Unsetenv(const char* name) { return ::unsetenv(name) == 0 ? 0 : errno; }

}  // namespace monitoring::test_support
