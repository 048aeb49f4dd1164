/*
 * Changes the process's wide environment through SetEnvironmentVariableW, widening names and
 * values with os::Widen and reporting a failure as an errno from os::LastErrno.
 */
#include <windows.h>

#include "os/system_error_windows.hpp"
#include "os/wide_text.hpp"
#include "support/environment_writes.hpp"

namespace monitoring::test_support {

int Setenv(const char* name, const char* value) {
  return SetEnvironmentVariableW(os::Widen(name).c_str(), os::Widen(value).c_str()) ? 0 : os::LastErrno();
}

int Unsetenv(const char* name) {
  // A null value removes the variable.
  return SetEnvironmentVariableW(os::Widen(name).c_str(), nullptr) ? 0 : os::LastErrno();
}

}  // namespace monitoring::test_support
