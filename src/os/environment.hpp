#pragma once
// The process's arguments and environment variables, as UTF-8 text.

#include <string>
#include <vector>

namespace monitoring::os {

// The value of an environment variable, or null when it is unset. The text
// stays valid until the next call for the same name (on Windows it is the
// UTF-8 form of the wide value, made at the call).
const char* Getenv(const char* name);

// The command's arguments after the program name. On Windows they are read
// from the wide command line (argv is in the ANSI code page there).
std::vector<std::string> Arguments(int argc, char** argv);

}  // namespace monitoring::os
