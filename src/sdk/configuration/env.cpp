/*
 * Defines the host's environment variables, each a list of names tried in order, and reads them
 * through an Environment lookup that defaults to the process's own. Get returns the first value
 * that is both set and non-empty.
 */
#include "sdk/configuration/env.hpp"

#include <cstdlib>

#include "os/environment.hpp"

namespace monitoring::sdk::configuration {

const Env EnvTrace{{"CORVANCLOUD_TRACE", "NIMBREL_TRACE"}};
const Env EnvColor{{"CORVANCLOUD_COLOR", "NIMBREL_COLOR"}};
const Env EnvVersionCheck{{"CORVANCLOUD_VERSION_CHECK", "NIMBREL_VERSION_CHECK"}};
const Env EnvAnalytics{{"CORVANCLOUD_ANALYTICS", "NIMBREL_ANALYTICS"}};
const Env EnvHTTPTimeout{{"CORVANCLOUD_HTTP_TIMEOUT", "NIMBREL_HTTP_TIMEOUT"}};
const Env EnvAPIKey{{"CORVANCLOUD_API_KEY", "NIMBREL_API_KEY"}};
const Env EnvConfigHome{{"CORVANCLOUD_HOME", "NIMBREL_HOME"}};
// Only one name here, so there is no fallback: unset or empty gives "".
const Env EnvConfigDir{{"CORVANCLOUD_CONFIG_HOME"}};
const Env EnvCLIName{{"CORVANCLOUD_CLI", "NIMBREL_CLI"}};
const Env EnvPluginNamespace{{"CORVANCLOUD_PLUGIN_NAMESPACE", "NIMBREL_PLUGIN_NAMESPACE"}};

const Environment& ProcessEnvironment() {
  // A function-local static is built once on first call, so every default argument refers to the
  // same object.
  static const Environment process = os::Getenv;
  return process;
}

std::string Env::Get(const Environment& environment) const {
  for (const auto& name : names) {
    const char* value = environment(name.c_str());
    // A null (unset) value and an empty one both move on to the next name; e.g. first name set to
    // "" and second to "1" gives "1".
    if (value != nullptr && *value != '\0') return value;
  }
  return "";
}

}  // namespace monitoring::sdk::configuration
