// The host's Locale decides the language of the metadata, the help layouts,
// the flag texts and the plugin's messages.
#include <cstring>
#include <fstream>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "plugin/plugin_process.hpp"
#include "test_paths.hpp"

namespace monitoring::plugin::testing {
namespace {

// Parses the locale's catalogue, a JSON array of objects with "id" and "translation", into a map
// keyed by id; a later duplicate id overwrites an earlier one, and a missing or unreadable file
// makes the parse throw, which fails the test.
std::map<std::string, std::string> catalogue(const std::string& locale) {
  std::ifstream in(std::string(MONITORING_SOURCE_DIR) + "/src/i18n/locales/" + locale + ".all.json");
  std::map<std::string, std::string> texts;
  for (const auto& entry : nlohmann::json::parse(in)) texts[entry.at("id")] = entry.at("translation");
  return texts;
}

TEST(PluginLocale, HostLocaleTranslatesMetadataHelpAndMessages) {
  const auto de = catalogue("de_DE");
  ConfigHome home;
  // The host file is parsed back into JSON only so that its Locale can be set before it is written
  // out again.
  auto file = nlohmann::json::parse(LoggedInHostFile(MakeToken(3600)));
  file["Locale"] = "de_DE";
  home.WriteHostFile(file.dump());

  const auto metadata = RunPlugin(home, {"SendMetadata"});
  ASSERT_EQ(metadata.status, 0);
  // The first command and its first flag are expected to be service-instances and its region flag,
  // so the order of the metadata matters here.
  const auto commands = nlohmann::json::parse(metadata.out).at("Commands");
  EXPECT_EQ(commands[0].at("Description"), de.at("t_service_instances_command_description"));
  EXPECT_EQ(commands[0].at("Flags")[0].at("Description"), de.at("t_flag_region"));
  // The namespace description stays in English whatever the locale.
  EXPECT_EQ(nlohmann::json::parse(metadata.out).at("Namespaces")[0].at("Description"),
            "Manage Corvan Cloud monitoring");  // fixed, whatever the locale

  const auto help = RunPlugin(home, {"--help"});
  EXPECT_EQ(help.status, 0);
  // The help must open with the translated name heading, the indented plugin name and description,
  // a blank line and the translated usage heading.
  EXPECT_TRUE(help.out.starts_with(de.at("t_help_name") + "\n   corvancloud monitoring - " +
                                   de.at("t_plugin_description") + "\n\n" + de.at("t_help_usage") + "\n"))
      << help.out;
  std::string more = de.at("t_help_more_information");
  // 12 is the length of "{{.CmdHelp}}". If the translation lacks the placeholder, find returns
  // npos and replace throws, so a catalogue without it fails loudly instead of passing.
  more.replace(more.find("{{.CmdHelp}}"), 12, "corvancloud monitoring help [command]");
  EXPECT_NE(help.out.find(more + "\n\n" + de.at("t_help_topics") + "\n"), std::string::npos) << help.out;

  const auto unknown = RunPlugin(home, {"frob"});
  std::string notFound = de.at("t_command_not_found");
  // "{{.Command}}" is 12 characters and "{{.PluginName}}" is 15; both are substituted before the
  // whole stdout line is compared.
  notFound.replace(notFound.find("{{.Command}}"), 12, "frob");
  notFound.replace(notFound.find("{{.PluginName}}"), 15, "monitoring");
  EXPECT_EQ(unknown.out, notFound + "\n");
}

// Replaces only the first occurrence and, unlike the direct replace above, leaves the text
// unchanged when the placeholder is absent: filled("a {{.Default}} b", "{{.Default}}", "en_US")
// gives "a en_US b".
std::string filled(std::string text, const std::string& placeholder, const std::string& value) {
  if (const auto at = text.find(placeholder); at != std::string::npos) text.replace(at, placeholder.size(), value);
  return text;
}

// Each help, in each locale: the layout above as it always was, then the
// help topics under the application help and the examples under each
// command's help, and the two topics themselves, all in the locale's words.
TEST(PluginLocale, TopicsAndExamplesSpeakEveryLocale) {
  // id names the catalogue text of the example's description; command is the literal line printed
  // after "$ ".
  struct Example {
    const char* id;
    const char* command;
  };
  // Each entry pairs the arguments the plugin is run with and the examples expected, in this
  // order, at the very end of that help; both the "help X" and the "X --help" forms are covered.
  const std::vector<std::pair<std::vector<std::string>, std::vector<Example>>> commands = {
      {{"help", "service-instances"},
       {{"t_example_service_instances_targeted", "corvancloud monitoring service-instances"},
        {"t_example_service_instances_everywhere",
         "corvancloud monitoring service-instances --all-regions --all-resource-groups -o wide"},
        {"t_example_service_instances_json",
         "corvancloud monitoring service-instances --region eu-de -g Default -o json --limit 100"}}},
      {{"platform-metrics-receiver", "--help"},
       {{"t_example_receiver_ask", "corvancloud monitoring platform-metrics-receiver --name dev-monitor"},
        {"t_example_receiver_dry_run", "corvancloud monitoring platform-metrics-receiver --name dev-monitor --dry-run"},
        {"t_example_receiver_json",
         "corvancloud monitoring platform-metrics-receiver --name dev-monitor --yes -o json"}}},
      {{"help", "alert", "list"},
       {{"t_example_alert_list_all", "corvancloud monitoring alert list --name prod-monitor"},
        {"t_example_alert_list_filtered",
         "corvancloud monitoring alert list --name prod-monitor --severity high,critical --enabled true"},
        {"t_example_alert_list_json", "corvancloud monitoring alert list --name prod-monitor --region eu-de -o json"}}},
  };
  // Every setting the user manual lists: its variables, its text and its
  // default (a catalogue id, or the value itself).
  struct Setting {
    // variables is printed verbatim as the heading line, commas included.
    const char* variables;
    const char* id;
    // Each row sets exactly one of defaultId and defaultValue; a catalogue id is translated, a
    // literal value is printed as it stands.
    const char* defaultId;
    const char* defaultValue;
  };
  // The environment help is compared exactly, so these rows must keep the order in which the
  // plugin prints them.
  const Setting settings[] = {
      {"MONITORING_GLOBAL_SEARCH_URL", "t_env_global_search_url", nullptr, "https://api.global-search.cloud.corvan.com"},
      {"MONITORING_RESOURCE_CONTROLLER_URL", "t_env_resource_controller_url", nullptr,
       "https://resource-controller.cloud.corvan.com"},
      {"MONITORING_RESOURCE_MANAGER_URL", "t_env_resource_manager_url", nullptr,
       "https://resource-controller.cloud.corvan.com/v2"},
      {"MONITORING_ALERTS_DOMAIN", "t_env_alerts_domain", nullptr, "monitoring.cloud.corvan.com"},
      {"SSL_CERT_FILE, SSL_CERT_DIR", "t_env_ca_certificates", "t_env_default_ca_certificates", nullptr},
      {"MONITORING_EAST_ASIAN_WIDTH", "t_env_east_asian_width", "t_env_default_east_asian_width", nullptr},
      {"IAM_ENDPOINT", "t_env_iam_endpoint", "t_env_default_iam_endpoint", nullptr},
      {"MONITORING_IAM_CLIENT_SECRET", "t_env_iam_client_secret", "t_env_default_built_in", nullptr},
      {"MONITORING_CF_PLUGIN_REPO_URL", "t_env_cf_plugin_repo_url", nullptr, "https://plugins.cloudfoundry.org"},
      {"CORVANCLOUD_HTTP_TIMEOUT, NIMBREL_HTTP_TIMEOUT", "t_env_http_timeout", "t_env_default_http_timeout", nullptr},
      {"CORVANCLOUD_TRACE, NIMBREL_TRACE", "t_env_trace", "t_env_default_off", nullptr},
      {"CORVANCLOUD_COLOR, NIMBREL_COLOR, NO_COLOR, TERM", "t_env_color", "t_env_default_color", nullptr},
      {"LC_ALL, LC_MESSAGES, LANG", "t_env_locale", nullptr, "en_US"},
      {"MONITORING_MAX_RESPONSE_BYTES", "t_env_max_response_bytes", nullptr, "268435456 (256 MiB)"},
      {"MONITORING_PROGRESS", "t_env_progress", "t_env_default_progress", nullptr},
      {"https_proxy, no_proxy, all_proxy", "t_env_proxy", "t_env_default_none", nullptr},
  };
  for (const char* locale :
       {"en_US", "de_DE", "es_ES", "fr_FR", "it_IT", "ja_JP", "ko_KR", "pt_BR", "zh_Hans", "zh_Hant"}) {
    SCOPED_TRACE(locale);
    // Every locale's catalogue must hold every id used below, or at() throws.
    const auto texts = catalogue(locale);
    ConfigHome home;
    auto file = nlohmann::json::parse(LoggedInHostFile(MakeToken(3600)));
    file["Locale"] = locale;
    home.WriteHostFile(file.dump());

    const std::string more =
        filled(texts.at("t_help_more_information"), "{{.CmdHelp}}", "corvancloud monitoring help [command]");
    // The topic names are padded to one column: "environment" is 11 characters plus 2 spaces and
    // "exit-codes" is 10 plus 3, so both descriptions start 13 characters after the indent.
    const std::string topics = texts.at("t_help_topics") + "\n   environment  " + texts.at("t_help_topic_environment") +
                               "\n   exit-codes   " + texts.at("t_help_topic_exit_codes") + "\n\n";
    const auto app = RunPlugin(home, {"help"});
    EXPECT_EQ(app.status, 0);
    // The application help must end with the more-information line, a blank line and the topics
    // block with its own trailing blank line.
    EXPECT_TRUE(app.out.ends_with(more + "\n\n" + topics)) << app.out;

    for (const auto& [args, examples] : commands) {
      SCOPED_TRACE(args.back());
      std::string block = texts.at("t_help_examples") + "\n";
      for (const auto& example : examples) {
        // Each example is its description indented 3 spaces, its command indented 6 after "$ ",
        // then a blank line.
        block += "   " + texts.at(example.id) + "\n      $ " + example.command + "\n\n";
      }
      const auto help = RunPlugin(home, args);
      EXPECT_EQ(help.status, 0);
      ASSERT_TRUE(help.out.ends_with(block)) << help.out;
      // Above it, the options block ends with its empty line, as always.
      EXPECT_TRUE(help.out.substr(0, help.out.size() - block.size()).ends_with("\n\n")) << help.out;
    }

    std::string environment = texts.at("t_help_environment") + "\n";
    for (const auto& setting : settings) {
      // A translated default wins when defaultId is set; otherwise the literal value is used.
      const std::string value = setting.defaultId ? texts.at(setting.defaultId) : setting.defaultValue;
      // Each setting prints its variables, its description and its filled default line, then a
      // blank line.
      environment += std::string("   ") + setting.variables + "\n      " + texts.at(setting.id) + "\n      " +
                     filled(texts.at("t_env_default"), "{{.Default}}", value) + "\n\n";
    }
    const auto env = RunPlugin(home, {"help", "environment"});
    EXPECT_EQ(env.status, 0);
    EXPECT_EQ(env.out, environment);

    std::string exitCodes = texts.at("t_help_exit_codes") + "\n";
    for (const char* code : {"0", "1", "2", "4", "130", "141"}) {
      // Codes are padded to 5 columns: "0" gets 4 spaces and "130" gets 2; no code is longer than
      // 5, so the count never underflows.
      exitCodes += "   " + std::string(code) + std::string(5 - std::strlen(code), ' ') +
                   texts.at(std::string("t_exit_code_") + code) + "\n";
    }
    const auto codes = RunPlugin(home, {"help", "exit-codes"});
    EXPECT_EQ(codes.status, 0);
    // After the last code line, the help ends with one more blank line.
    EXPECT_EQ(codes.out, exitCodes + "\n");
  }
}

}  // namespace
}  // namespace monitoring::plugin::testing
