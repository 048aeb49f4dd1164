/*
 * Checks how the runtime picks a translation catalogue from locale strings. Tfunc builds a
 * translator from an ordered list of locale sources, and each test reads it through the OK and
 * FAILED ids. T, SelectLocale and InitForStartup all act on one shared runtime catalogue, so what
 * those tests see depends on the locale last selected. DecompressionCount shows how many catalogue
 * loads a switch of locale costs.
 */
#include <string>

#include <gtest/gtest.h>

#include "sdk/i18n/embedded_asset.hpp"
#include "sdk/i18n/i18n.hpp"
#include "sdk/i18n/locale_choice.hpp"

namespace monitoring::sdk::i18n {
namespace {

// Each case gives one locale source. The codeset after a dot is dropped, and underscores and
// hyphens both separate the parts. Script subtags still reach the Chinese catalogues. A comma list
// is walked until an entry has a catalogue, so xx is passed over for es-ES.
TEST(Tfunc, ChoosesTheRuntimeCatalogueFromTheHostLocale) {
  struct Case {
    const char* name;
    std::string locale;
    std::string ok;
    std::string failed;
  } cases[] = {
      {"empty stays English", "", "OK", "FAILED"},
      {"German", "de_DE", "OK", "FEHLGESCHLAGEN"},
      {"Traditional Chinese from zh_TW", "zh_TW", "成功", "失敗"},
      {"Simplified Chinese from zh_CN", "zh_CN", "成功", "失败"},
      {"Brazilian Portuguese from pt_PT", "pt_PT", "OK", "FALHA"},
      {"English from en_GB", "en_GB", "OK", "FAILED"},
      {"unknown language", "xx_YY", "OK", "FAILED"},
      {"codeset ignored", "fr_FR.UTF-8", "OK", "ÉCHEC"},
      {"script subtag", "zh-Hant-HK", "成功", "失敗"},
      {"bare zh takes the first key", "zh", "成功", "失败"},
      {"first usable entry of a list", "xx, es-ES;q=0.9", "CORRECTO", "ERROR"},
      {"nl has no catalogue", "nl_NL", "OK", "FAILED"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto t = Tfunc({c.locale});
    EXPECT_EQ(t("OK", nullptr), c.ok);
    EXPECT_EQ(t("FAILED", nullptr), c.failed);
  }
}

// Empty and unknown sources are skipped, so Korean is taken. An English source counts as a match,
// so a Korean source after it is never reached.
TEST(Tfunc, TakesTheFirstSourceThatMatchesAndStopsAtEnglish) {
  EXPECT_EQ(Tfunc({"", "xx", "ko_KR"})("OK", nullptr), "성공");
  EXPECT_EQ(Tfunc({"en_US", "ko_KR"})("OK", nullptr), "OK");
}

TEST(RuntimeT, FillsPlaceholdersAndRebindsPerCommandRun) {
  InitForStartup();
  EXPECT_EQ(T("Please enter a number between 1 to {{.Count}}.", {{"Count", 5}}),
            "Please enter a number between 1 to 5.");
  // An id with no catalogue entry comes back verbatim, with its placeholder unfilled, even though
  // data is given.
  EXPECT_EQ(T("no such id {{.X}}", {{"X", 1}}), "no such id {{.X}}");

  // Switches the shared catalogue for every later T call, so the remote error message comes out in
  // Italian.
  SelectLocale("it_IT");
  EXPECT_EQ(T("Remote server error. Status code: {{.StatusCode}}, error code: {{.ErrorCode}}, message: {{.Message}}",
              {{"StatusCode", 500}, {"ErrorCode", "E1"}, {"Message", "boom"}}),
            "Errore del server remoto. Codice di stato: 500, codice di errore: E1, messaggio: boom");

  SelectLocale("");
  EXPECT_EQ(T("FAILED"), "FAILED");
}

TEST(RuntimeT, RebindingToAnAlreadyLoadedLocaleCostsOneDecompression) {
  SelectLocale("ja_JP");
  const auto before = DecompressionCount();
  // Selecting the locale already in use still decompresses its catalogue once more.
  SelectLocale("ja_JP");
  EXPECT_EQ(DecompressionCount() - before, 1u);
  SelectLocale("");
  EXPECT_EQ(DecompressionCount() - before, 1u);  // English is loaded once, at start
  EXPECT_EQ(T("OK"), "OK");
}

}  // namespace
}  // namespace monitoring::sdk::i18n
