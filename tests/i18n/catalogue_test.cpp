/*
 * Checks the plugin's translator from end to end. InitWithLocale builds a callable for one locale
 * that maps a message id and optional JSON data to text. Asset reads embedded catalogue files by
 * exact name. InitForStartup picks a locale from a host setting and a Detector, installs it for
 * the shared T function and returns the locale it chose. Since InitForStartup changes state that T
 * reads, each case reads T only after its own call.
 */
#include <string>

#include <gtest/gtest.h>

#include "i18n/assets.hpp"
#include "i18n/catalogue.hpp"
#include "i18n/i18n.hpp"
#include "sdk/i18n/embedded_asset.hpp"
#include "sdk/i18n/locale_choice.hpp"

namespace monitoring::i18n {
namespace {

// Detector that reports a locale fixed by the test and derives the language from that locale with
// LanguageOfLocaleName.
struct FixedDetector : Detector {
  std::string locale;
  explicit FixedDetector(std::string l) : locale(std::move(l)) {}
  std::string DetectLocale() const override { return locale; }
  std::string DetectLanguage() const override { return LanguageOfLocaleName(locale); }
};

TEST(PluginT, EnglishTextsAndPlaceholders) {
  auto t = InitWithLocale("en_US");
  ASSERT_TRUE(t.has_value()) << t.error().message;
  // Ids are either t_ keys or English sentences. An unknown id comes back unchanged even when data
  // is given. A data value is inserted as written, without expanding its own {{...}}. A printf %s
  // is left in place.
  struct Case {
    const char* name;
    const char* id;
    nlohmann::json data;
    std::string want;
  } cases[] = {
      {"column name", "t_table_col_id", nullptr, "ID"},
      {"English id", "Force action.", nullptr, "Force action."},
      {"command not found", "t_command_not_found", {{"Command", "foo"}, {"PluginName", "monitoring"}},
       "'foo' is not a registered command. See 'corvancloud monitoring help'."},
      {"value inserted literally", "t_help_more_information", {{"CmdHelp", "{{.Name}} help [command]"}},
       "Enter '{{.Name}} help [command]' for more information about a command."},
      {"printf placeholder left to the caller", "t_output_alert_list_inprogress", nullptr,
       "Listing alerts for %s under %s region..."},
      {"missing id", "t_no_such_id", nullptr, "t_no_such_id"},
      {"missing id with data", "t_no_such_id", {{"Command", "foo"}}, "t_no_such_id"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A null data argument stands for a text without template placeholders.
    EXPECT_EQ((*t)(c.id, c.data), c.want);
  }
}

// Each returned translator keeps its own catalogue, so building the Japanese one after the French
// one leaves the French texts unchanged.
TEST(PluginT, TranslationsAreBoundToTheirOwnLocale) {
  auto fr = InitWithLocale("fr_FR");
  auto ja = InitWithLocale("ja_JP");
  ASSERT_TRUE(fr.has_value() && ja.has_value());
  EXPECT_EQ((*fr)("t_table_col_name", nullptr), "Nom");
  EXPECT_EQ((*ja)("t_table_col_name", nullptr), "名前");
  EXPECT_EQ((*fr)("t_command_not_found", {{"Command", "x"}, {"PluginName", "monitoring"}}),
            "'x' n'est pas une commande enregistrée. Voir 'corvancloud monitoring help'.");
  EXPECT_EQ((*fr)("t_output_something_went_wrong", nullptr), "Un problème est survenu.");
}

// Asset names use backslashes, as ResourcePath shows. A lowercased region, a dashed locale or the
// runtime's resource folder each fail with "Asset <name> not found".
TEST(PluginAssets, NamesResolveWithBackslashesAndExactCaseOnly) {
  auto english = Asset("i18n\\locales\\en_US.all.json");
  ASSERT_TRUE(english.has_value()) << english.error().message;
  EXPECT_NE(english->find("\"t_help_name\""), std::string::npos);
  EXPECT_EQ(ResourcePath(), "i18n\\locales");

  struct Case {
    const char* name;
    const char* asset;
  } cases[] = {{"wrong letter case", "i18n/locales/en_us.all.json"},
               {"runtime asset name", "i18n/resources/en_US.all.json"},
               {"dashed locale", "i18n\\locales\\en-US.all.json"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto missing = Asset(c.asset);
    ASSERT_FALSE(missing.has_value());
    EXPECT_EQ(missing.error().message, std::string("Asset ") + c.asset + " not found");
  }
}

TEST(InitWithLocale, FailsForLocalesWithoutACatalogue) {
  struct Case {
    const char* locale;
    const char* message;
  } cases[] = {{"en-US", "Asset i18n\\locales\\en-US.all.json not found"},
               {"nl_NL", "Asset i18n\\locales\\nl_NL.all.json not found"},
               {"de_de", "Asset i18n\\locales\\de_de.all.json not found"},
               {"../../x", "Asset  not found"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.locale);
    auto t = InitWithLocale(c.locale);
    ASSERT_FALSE(t.has_value());
    EXPECT_EQ(t.error().message, c.message);
  }
}

// The host setting is used only if it has a catalogue. Otherwise the system locale is used, with
// its codeset dropped and dash turned into underscore, and after that en_US. Example: host nl_NL
// has no catalogue and the system says es_ES, so the result is es_ES and the column reads Nombre.
TEST(InitForStartup, HostLocaleThenSystemThenEnglish) {
  struct Case {
    const char* name;
    std::string host;
    std::string system;
    std::string locale;
    std::string name_column;
  } cases[] = {
      {"host French wins", "fr_FR", "de_DE.UTF-8", "fr_FR", "Nom"},
      {"empty host, system locale", "", "de_DE.UTF-8", "de_DE", "Name"},
      {"host without catalogue, system", "nl_NL", "es_ES", "es_ES", "Nombre"},
      {"dashed host value, system", "en-US", "it-IT", "it_IT", "Nome"},
      {"host without catalogue, no system", "en-US", "", "en_US", "Name"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(InitForStartup(c.host, FixedDetector(c.system)), c.locale);
    EXPECT_EQ(T("t_table_col_name"), c.name_column);
  }
  // Switches the shared translator back to English and checks that T now reads from it.
  InitForStartup("en_US", FixedDetector(""));
  EXPECT_EQ(T("t_help_usage"), "USAGE:");
}

TEST(InitForStartup, LoadsOnlyTheCataloguesItNeeds) {
  // Loading the runtime's English catalogue before the first baseline keeps its decompression out
  // of every delta below.
  sdk::i18n::InitForStartup();  // the runtime's English catalogue
  auto before = sdk::i18n::DecompressionCount();
  // A host locale with a catalogue inflates only that one catalogue, not the system's de_DE.
  InitForStartup("ko_KR", FixedDetector("de_DE"));
  EXPECT_EQ(sdk::i18n::DecompressionCount() - before, 1u);

  before = sdk::i18n::DecompressionCount();
  InitForStartup("", FixedDetector("pt_PT.UTF-8"));
  EXPECT_EQ(sdk::i18n::DecompressionCount() - before, 1u);

  before = sdk::i18n::DecompressionCount();
  InitForStartup("nl_NL", FixedDetector(""));  // failed lookup inflates nothing
  // The nl_NL miss costs nothing. The single decompression counted here is the English catalogue
  // it falls back to.
  EXPECT_EQ(sdk::i18n::DecompressionCount() - before, 1u);
  EXPECT_EQ(T("t_table_col_name"), "Name");
}

}  // namespace
}  // namespace monitoring::i18n
