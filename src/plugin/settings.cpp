#include "plugin/settings.hpp"

#include "http/curl_transport.hpp"
#include "os/console.hpp"
#include "sdk/configuration/env.hpp"
#include "sdk/terminal/display_width.hpp"

namespace monitoring::plugin {
namespace {

std::string setting(const Environment& environment, const char* variable, std::string fallback) {
  const char* value = environment(variable);
  return value && *value ? std::string(value) : std::move(fallback);
}

int requestTimeLimitSeconds(const Environment& environment, int hostHTTPTimeout) {
  // Users set the variable for one run ("make this slow call give up sooner")
  // without touching the host file; a value that is not a positive whole
  // number is ignored rather than turned into "no limit".
  const std::string fromEnv = sdk::configuration::EnvHTTPTimeout.Get(environment);
  if (!fromEnv.empty() && fromEnv.size() <= 9 && fromEnv.find_first_not_of("0123456789") == std::string::npos) {
    if (int seconds = std::stoi(fromEnv); seconds > 0) return seconds;
  }
  return hostHTTPTimeout > 0 ? hostHTTPTimeout : 60;
}

// The locale the terminal's text is in.
std::string_view localeName(const Environment& environment) {
  for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const char* value = environment(name);
    if (value != nullptr && *value != '\0') return value;
  }
  return {};
}

}  // namespace

Settings ReadSettings(const Environment& environment, sdk::session::HostSession& host) {
  Settings settings;
  api::PlatformSettings& platform = settings.Platform;
  platform = api::DefaultPlatformSettings();
  platform.GlobalSearchURL = setting(environment, "MONITORING_GLOBAL_SEARCH_URL", std::move(platform.GlobalSearchURL));
  platform.ResourceControllerURL =
      setting(environment, "MONITORING_RESOURCE_CONTROLLER_URL", std::move(platform.ResourceControllerURL));
  platform.ResourceManagerURL =
      setting(environment, "MONITORING_RESOURCE_MANAGER_URL", std::move(platform.ResourceManagerURL));
  platform.AlertsDomain = setting(environment, "MONITORING_ALERTS_DOMAIN", std::move(platform.AlertsDomain));
  platform.MaxResponseBytes = http::MaxResponseBytesSetting(environment("MONITORING_MAX_RESPONSE_BYTES"));
  platform.CAFile = setting(environment, "SSL_CERT_FILE", "");
  platform.CADir = setting(environment, "SSL_CERT_DIR", "");
  platform.Progress = api::ProgressStyleSetting(environment("MONITORING_PROGRESS"));
  platform.RequestTimeLimit = std::chrono::seconds(requestTimeLimitSeconds(environment, host.HTTPTimeout()));
  // The host key first, as the host reads it; the environment wins when set.
  std::string hostTrace = host.Trace();
  platform.Trace = sdk::configuration::EnvTrace.Get(environment);
  if (platform.Trace.empty()) platform.Trace = std::move(hostTrace);
  settings.Renewal.Endpoint = setting(environment, "IAM_ENDPOINT", "");
  settings.Renewal.ClientSecret = setting(environment, "MONITORING_IAM_CLIENT_SECRET", "");
  settings.APIKey = sdk::configuration::EnvAPIKey.Get(environment);
  settings.Terminal.EastAsianWidth = sdk::terminal::EastAsianRule(
      setting(environment, "MONITORING_EAST_ASIAN_WIDTH", ""), os::ConsoleOutputCodePage(), localeName(environment));
  settings.Terminal.Term = setting(environment, "TERM", "");
  return settings;
}

}  // namespace monitoring::plugin
