/*
 * Builds the texts of two help topics, environment and exit-codes, and the list that hands them to
 * the CLI. settings() lists every setting with its variables, the catalogue id of its description
 * and its default. EnvironmentTopic translates the descriptions and lays each setting out over
 * three lines. ExitCodesTopic looks up one catalogue line per fixed exit status. HelpTopics pairs
 * each topic name with a translated summary and the function that makes the text, so the text is
 * only built when asked for.
 */
#include "plugin/help_topics.hpp"

#include "api/platform.hpp"
#include "i18n/i18n.hpp"

namespace monitoring::plugin {
namespace {

using i18n::T;

// One setting: the variables that set it, what it is, and its default (a
// value as it is, or a catalogue id when the default is said in words).
struct Setting {
  // Shown exactly as written, for example a comma-separated list of the variables that set the
  // same thing.
  std::string variables;
  // A catalogue id, translated with T only when the topic is printed.
  const char* description;
  // Printed as it is inside the "t_env_default" sentence, whether it is a literal value or words
  // already translated.
  std::string defaultValue;
  bool defaultIsText = false;
};

// Translates right away, so a default said in words comes out in the catalogue's language each
// time settings() runs.
std::string words(const char* id) { return T(id); }

std::vector<Setting> settings() {
  // The defaults come from api::DefaultPlatformSettings, so the topic shows the built-in values
  // and not what the current environment sets.
  const api::PlatformSettings defaults = api::DefaultPlatformSettings();
  // Shifting right by 20 gives whole MiB, rounded down: 8388608 shows as "8388608 (8 MiB)", and
  // 1500000 as "1500000 (1 MiB)".
  const std::size_t bytes = defaults.MaxResponseBytes;
  return {
      {"MONITORING_GLOBAL_SEARCH_URL", "t_env_global_search_url", defaults.GlobalSearchURL},
      {"MONITORING_RESOURCE_CONTROLLER_URL", "t_env_resource_controller_url", defaults.ResourceControllerURL},
      {"MONITORING_RESOURCE_MANAGER_URL", "t_env_resource_manager_url", defaults.ResourceManagerURL},
      {"MONITORING_ALERTS_DOMAIN", "t_env_alerts_domain", defaults.AlertsDomain},
      {"SSL_CERT_FILE, SSL_CERT_DIR", "t_env_ca_certificates", words("t_env_default_ca_certificates"), true},
      {"MONITORING_EAST_ASIAN_WIDTH", "t_env_east_asian_width", words("t_env_default_east_asian_width"), true},
      {"IAM_ENDPOINT", "t_env_iam_endpoint", words("t_env_default_iam_endpoint"), true},
      {"MONITORING_IAM_CLIENT_SECRET", "t_env_iam_client_secret", words("t_env_default_built_in"), true},
      {"MONITORING_CF_PLUGIN_REPO_URL", "t_env_cf_plugin_repo_url", "https://plugins.cloudfoundry.org"},
      {"CORVANCLOUD_HTTP_TIMEOUT, NIMBREL_HTTP_TIMEOUT", "t_env_http_timeout", words("t_env_default_http_timeout"),
       true},
      {"CORVANCLOUD_TRACE, NIMBREL_TRACE", "t_env_trace", words("t_env_default_off"), true},
      {"CORVANCLOUD_COLOR, NIMBREL_COLOR, NO_COLOR, TERM", "t_env_color", words("t_env_default_color"), true},
      {"LC_ALL, LC_MESSAGES, LANG", "t_env_locale", "en_US"},
      {"MONITORING_MAX_RESPONSE_BYTES", "t_env_max_response_bytes",
       std::to_string(bytes) + " (" + std::to_string(bytes >> 20) + " MiB)"},
      {"MONITORING_PROGRESS", "t_env_progress", words("t_env_default_progress"), true},
      {"https_proxy, no_proxy, all_proxy", "t_env_proxy", words("t_env_default_none"), true},
  };
}

}  // namespace

// Each setting as three lines: its variables, what it is, its default.
std::string EnvironmentTopic() {
  std::string text = T("t_help_environment") + "\n";
  // settings() is rebuilt on every call, so its translations follow the catalogue in use at that
  // moment.
  for (const Setting& setting : settings()) {
    text += "   " + setting.variables + "\n      " + T(setting.description) + "\n      " +
            T("t_env_default", {{"Default", setting.defaultValue}}) + "\n\n";
  }
  return text;
}

// One line per status: the number, a tab (aligned), what it means.
std::string ExitCodesTopic() {
  std::string text = T("t_help_exit_codes") + "\n";
  // The codes are fixed here, and each one's meaning is the catalogue entry "t_exit_code_" plus
  // the code, for example "t_exit_code_130". A new code therefore needs a new catalogue entry as
  // well.
  for (const char* code : {"0", "1", "2", "4", "130", "141"}) {
    text += std::string("   ") + code + "\t" + T(std::string("t_exit_code_") + code) + "\n";
  }
  return text + "\n";
}

std::vector<sdk::cli::HelpTopic> HelpTopics() {
  // Summaries are translated when this list is built, but each topic's text waits until its
  // function is called.
  return {{"environment", T("t_help_topic_environment"), EnvironmentTopic},
          {"exit-codes", T("t_help_topic_exit_codes"), ExitCodesTopic}};
}

}  // namespace monitoring::plugin
