#pragma once
// The one-line environment the sandbox prints: "export NAME=VALUE ...", values
// quoted for a POSIX shell, so that `eval "$line"` and ParseEnvLine agree.
#include <string>
#include <utility>
#include <vector>

#include "base/error.hpp"

namespace monitoring::sandbox {

using EnvEntries = std::vector<std::pair<std::string, std::string>>;

std::string FormatEnvLine(const EnvEntries& entries);
Result<EnvEntries> ParseEnvLine(const std::string& line);

}  // namespace monitoring::sandbox
