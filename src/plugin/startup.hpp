#pragma once
// Process start: the values every start needs before the entry looks at its
// arguments.

#include <memory>
#include <string>
#include <vector>

namespace monitoring::sdk::configuration {
class ReadWriter;
}

namespace monitoring::plugin {

// Opens the host configuration (the host file is read once per run, here),
// binds the runtime catalogue to English and the plugin catalogue to the
// host's Locale (else the system locale, else en_US), and makes the first
// colour decision. Also sets SIGXFSZ aside, so that a write past a file size
// limit fails instead of ending the process. Returns the host configuration
// for the runtime to build the command's context on; a file that cannot be
// loaded ends a command run with status 2 ("configuration error: ..."), while
// the metadata answer then only takes the locale from the system.
std::shared_ptr<sdk::configuration::ReadWriter> InitProcess(const std::vector<std::string>& args);

}  // namespace monitoring::plugin
