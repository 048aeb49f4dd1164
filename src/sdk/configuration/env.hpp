#pragma once
// Host environment variables. Each is a list of names in priority order; the
// first non-empty value wins, so a variable set to "" counts as unset.

#include <string>
#include <vector>

#include "base/environment.hpp"
#include "base/error.hpp"

namespace monitoring::sdk::configuration {

// The process's environment (os::Getenv), where a caller names none.
const Environment& ProcessEnvironment();

struct Env {
  std::vector<std::string> names;

  // Value of the first name whose value is non-empty in `environment`,
  // else "".
  std::string Get(const Environment& environment = ProcessEnvironment()) const;
  // Sets every name to value, in order; stops at the first failure.
  // Defined in the SDK surface (sdk_surface/configuration/).
  Status Set(const std::string& value) const;
};

extern const Env EnvTrace;
extern const Env EnvColor;
extern const Env EnvVersionCheck;
extern const Env EnvAnalytics;
extern const Env EnvHTTPTimeout;
extern const Env EnvAPIKey;
extern const Env EnvConfigHome;
extern const Env EnvConfigDir;
extern const Env EnvCLIName;
extern const Env EnvPluginNamespace;

}  // namespace monitoring::sdk::configuration
