#pragma once
// Setting and removing variables of the test process's environment, for the
// tests of code that reads the process's own (libcurl's proxy variables, the
// configuration paths) and for the variables a test hands its child
// processes. The program itself never changes its environment.

namespace monitoring::test_support {

// An errno value on failure. On Windows the wide environment, the one
// os::Getenv reads, is changed.
int Setenv(const char* name, const char* value);
int Unsetenv(const char* name);

}  // namespace monitoring::test_support
