#pragma once
// What the SDK surface alone asks of the process's environment: setting a
// variable (for the child processes a program starts) and listing every
// variable (services configured from outside). The plugin only reads single
// variables (os/environment.hpp).

#include <string>
#include <vector>

namespace monitoring::os {

// Sets a variable of the process's environment; an errno value on failure.
int Setenv(const char* name, const char* value);

// Every variable of the environment as "NAME=value".
std::vector<std::string> EnvironmentEntries();

}  // namespace monitoring::os
