/*
 * Checks how live listing progress shows its count. GroupDigits puts a separator between groups of
 * three digits, and ListingProgressText builds the progress line from whichever translation is
 * installed. The second test changes two process-wide settings, the installed translation and the
 * error-colour switch, so it puts both back at the end. Its expected strings are plain text for
 * each supported locale, for the counts 0, 1, 8005 and 18005.
 */
#include "commands/live_progress.hpp"

#include <gtest/gtest.h>

#include "i18n/catalogue.hpp"
#include "i18n/i18n.hpp"
#include "sdk/terminal/colors.hpp"

namespace monitoring::commands {
namespace {

TEST(GroupDigits, GroupsByThousandsWithTheLocalesSeparator) {
  struct Case {
    const char* name;
    std::uint64_t count;
    const char* separator;
    // The least number of digits that must stand before the first separator. With 2, the count
    // 18005 has "18" before its last group, so it becomes "18.005", while 8005 has only "8" and
    // stays whole.
    unsigned minimumGrouping;
    const char* text;
  };
  // With a minimum grouping of 1, a separator goes before every group of three counted from the
  // right: 1234567 gives "1", "234", "567" joined by the separator.
  const Case cases[] = {
      {"zero", 0, ",", 1, "0"},
      {"below a thousand", 999, ",", 1, "999"},
      {"a thousand", 1000, ",", 1, "1,000"},
      {"twenty thousand", 20000, ",", 1, "20,000"},
      {"millions", 1234567, ".", 1, "1.234.567"},
      {"a separator of several bytes", 1005, "\u202f", 1, "1\u202f005"},
      {"the largest count", 18446744073709551615ull, ",", 1, "18,446,744,073,709,551,615"},
      // Two digits before the first group: four digits stay whole.
      {"four digits stay whole", 8005, ".", 2, "8005"},
      {"the largest four digits stay whole", 9999, ".", 2, "9999"},
      {"five digits are grouped", 18005, ".", 2, "18.005"},
      {"millions are grouped throughout", 1234567, ".", 2, "1.234.567"},
      {"below a thousand with two", 999, ".", 2, "999"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(GroupDigits(c.count, c.separator, c.minimumGrouping), c.text);
  }
}

// The count stands after a label, so the words agree with any count
// (no "1 trouvées" in French); the catalogue's grouping applies to it.
TEST(ListingProgressText, ReadsRightForAnyCountInEachLocale) {
  // The per-locale cases show where the catalogues differ. es_ES leaves 8005 ungrouped but groups
  // 18005, which matches a minimum grouping of two. fr_FR puts a narrow no-break space between
  // groups, and the other catalogues use a comma or a period with a minimum of one.
  struct Case {
    const char* locale;
    const char* none;
    const char* one;
    const char* fourDigits;  // 8005
    const char* fiveDigits;  // 18005
  };
  const Case cases[] = {
      {"en_US", "Listing service instances… 0 found", "Listing service instances… 1 found",
       "Listing service instances… 8,005 found", "Listing service instances… 18,005 found"},
      {"de_DE", "Serviceinstanzen werden aufgelistet… 0 gefunden", "Serviceinstanzen werden aufgelistet… 1 gefunden",
       "Serviceinstanzen werden aufgelistet… 8.005 gefunden", "Serviceinstanzen werden aufgelistet… 18.005 gefunden"},
      {"es_ES", "Listando las instancias de servicio… encontradas: 0",
       "Listando las instancias de servicio… encontradas: 1", "Listando las instancias de servicio… encontradas: 8005",
       "Listando las instancias de servicio… encontradas: 18.005"},
      {"fr_FR", "Affichage de la liste des instances de service… trouvées\u00a0: 0",
       "Affichage de la liste des instances de service… trouvées\u00a0: 1",
       "Affichage de la liste des instances de service… trouvées\u00a0: 8\u202f005",
       "Affichage de la liste des instances de service… trouvées\u00a0: 18\u202f005"},
      {"it_IT", "Elenco delle istanze del servizio in corso… trovate: 0",
       "Elenco delle istanze del servizio in corso… trovate: 1",
       "Elenco delle istanze del servizio in corso… trovate: 8.005",
       "Elenco delle istanze del servizio in corso… trovate: 18.005"},
      {"ja_JP", "サービス・インスタンスをリストしています… 0 件見つかりました",
       "サービス・インスタンスをリストしています… 1 件見つかりました",
       "サービス・インスタンスをリストしています… 8,005 件見つかりました",
       "サービス・インスタンスをリストしています… 18,005 件見つかりました"},
      {"ko_KR", "서비스 인스턴스를 나열하는 중… 0개 찾음", "서비스 인스턴스를 나열하는 중… 1개 찾음",
       "서비스 인스턴스를 나열하는 중… 8,005개 찾음", "서비스 인스턴스를 나열하는 중… 18,005개 찾음"},
      {"pt_BR", "Listando as instâncias de serviço… encontradas: 0", "Listando as instâncias de serviço… encontradas: 1",
       "Listando as instâncias de serviço… encontradas: 8.005",
       "Listando as instâncias de serviço… encontradas: 18.005"},
      {"zh_Hans", "正在列出服务实例……已找到 0 个", "正在列出服务实例……已找到 1 个", "正在列出服务实例……已找到 8,005 个",
       "正在列出服务实例……已找到 18,005 个"},
      {"zh_Hant", "正在列出服務實例……已找到 0 個", "正在列出服務實例……已找到 1 個", "正在列出服務實例……已找到 8,005 個",
       "正在列出服務實例……已找到 18,005 個"},
  };
  // The error-colour switch is saved and turned off for the comparisons, because the expected
  // strings carry no colour codes; it is restored at the end.
  const bool colour = sdk::terminal::ErrColorSwitch();
  sdk::terminal::SetErrColorSwitch(false);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.locale);
    // InitWithLocale loads that locale's catalogue or returns an error with a message, and the
    // message is shown if the load fails.
    auto translate = i18n::InitWithLocale(c.locale);
    ASSERT_TRUE(translate.has_value()) << translate.error().message;
    // SetT installs the translator for the whole process; ListingProgressText reads its words and
    // its digit grouping from it.
    i18n::SetT(*translate);
    EXPECT_EQ(ListingProgressText(0), c.none);
    EXPECT_EQ(ListingProgressText(1), c.one);
    EXPECT_EQ(ListingProgressText(8005), c.fourDigits);
    EXPECT_EQ(ListingProgressText(18005), c.fiveDigits);
  }
  // English is put back, so tests that run later see the default catalogue.
  i18n::SetT(*i18n::InitWithLocale("en_US"));
  sdk::terminal::SetErrColorSwitch(colour);
}

}  // namespace
}  // namespace monitoring::commands
