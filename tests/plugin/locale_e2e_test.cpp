// The host's Locale decides the language of the metadata, the help layouts,
// the flag texts and the plugin's messages.
#include <fstream>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "plugin/plugin_process.hpp"
#include "test_paths.hpp"

namespace monitoring::plugin::testing {
namespace {

std::map<std::string, std::string> catalogue(const std::string& locale) {
  std::ifstream in(std::string(MONITORING_SOURCE_DIR) + "/src/i18n/locales/" + locale + ".all.json");
  std::map<std::string, std::string> texts;
  for (const auto& entry : nlohmann::json::parse(in)) texts[entry.at("id")] = entry.at("translation");
  return texts;
}

TEST(PluginLocale, HostLocaleTranslatesMetadataHelpAndMessages) {
  const auto de = catalogue("de_DE");
  ConfigHome home;
  auto file = nlohmann::json::parse(LoggedInHostFile(MakeToken(3600)));
  file["Locale"] = "de_DE";
  home.WriteHostFile(file.dump());

  const auto metadata = RunPlugin(home, {"SendMetadata"});
  ASSERT_EQ(metadata.status, 0);
  const auto commands = nlohmann::json::parse(metadata.out).at("Commands");
  EXPECT_EQ(commands[0].at("Description"), de.at("t_service_instances_command_description"));
  EXPECT_EQ(commands[0].at("Flags")[0].at("Description"), de.at("t_flag_region"));
  EXPECT_EQ(nlohmann::json::parse(metadata.out).at("Namespaces")[0].at("Description"),
            "Manage Corvan Cloud monitoring");  // fixed, whatever the locale

  const auto help = RunPlugin(home, {"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_TRUE(help.out.starts_with(de.at("t_help_name") + "\n   corvancloud monitoring - " +
                                   de.at("t_plugin_description") + "\n\n" + de.at("t_help_usage") + "\n"))
      << help.out;
  std::string more = de.at("t_help_more_information");
  more.replace(more.find("{{.CmdHelp}}"), 12, "corvancloud monitoring help [command]");
  EXPECT_TRUE(help.out.ends_with(more + "\n\n")) << help.out;

  const auto unknown = RunPlugin(home, {"frob"});
  std::string notFound = de.at("t_command_not_found");
  notFound.replace(notFound.find("{{.Command}}"), 12, "frob");
  notFound.replace(notFound.find("{{.PluginName}}"), 15, "monitoring");
  EXPECT_EQ(unknown.out, notFound + "\n");
}

}  // namespace
}  // namespace monitoring::plugin::testing
