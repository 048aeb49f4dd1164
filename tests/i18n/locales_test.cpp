/*
 * Checks the helpers that turn system locale spellings into the supported catalogue names.
 * normalize and isSupported handle single names, while defaultLocaleForLang and LangOfLocale
 * handle languages. DetermineLocale makes the whole choice, and SystemLocaleDetector reads it from
 * the environment. DetermineLocale takes the host setting as a callback plus a Detector, and
 * SystemLocaleDetector takes an environment lookup and a platform-name function. The tests inject
 * all of these, so no test touches the real process environment.
 */
#include <string>

#include <gtest/gtest.h>

#include "i18n/catalogue.hpp"
#include "i18n/detector.hpp"
#include "i18n/locales.hpp"

namespace monitoring::i18n {
namespace {

TEST(Normalize, MapsSystemNamesOntoTheSupportedSpelling) {
  struct Case {
    const char* in;
    const char* want;
  } cases[] = {
      {"de-DE", "de_DE"},   {"DE-de", "de_DE"},      {"DE_de", "de_DE"},        {"zh-hant", "zh_Hant"},
      {"zh-TW", "zh_Hant"}, {"zh-HK", "zh_Hant"},    {"zh-SG", "zh_Hans"},      {"zh_CN", "zh_Hans"},
      {"en-GB", "en_gb"},   {"nl-NL", "nl_nl"},      {"zh-Hans-CN", "zh_hans-cn"}, {"", ""},
      {"pt-PT", "pt_pt"},   {"EN_us", "en_US"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(normalize(c.in), c.want);
  }
  // Case is ignored, but the underscore is required: the dashed "zh-Hans" is not supported.
  EXPECT_TRUE(isSupported("ZH_HANS"));
  EXPECT_FALSE(isSupported("zh-Hans"));
  EXPECT_FALSE(isSupported("en_gb"));
}

TEST(DefaultLocaleForLang, TakesTheFirstSupportedLocaleOfTheLanguage) {
  struct Case {
    const char* language;
    const char* want;
  } cases[] = {{"zh", "zh_Hans"}, {"PT", "pt_BR"}, {"en", "en_US"}, {"nl", ""},
               {"", ""},          {"deu", ""},     {"d", ""}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.language);
    EXPECT_EQ(defaultLocaleForLang(c.language), c.want);
  }
  EXPECT_EQ(LangOfLocale("zh_Hant"), "zh");
  EXPECT_EQ(LangOfLocale("z"), "");
}

struct FixedDetector : Detector {
  std::string locale;
  explicit FixedDetector(std::string l) : locale(std::move(l)) {}
  std::string DetectLocale() const override { return locale; }
  std::string DetectLanguage() const override { return LanguageOfLocaleName(locale); }
};

TEST(DetermineLocale, HostSettingThenSystemLocaleThenLanguageThenEnglish) {
  struct Case {
    const char* name;
    std::string host;
    std::string system;
    std::string want;
  } cases[] = {
      {"host wins whatever the system", "fr_FR", "de-DE", "fr_FR"},
      {"host value kept as stored", "en-US", "de-DE", "en-US"},
      {"zh-TW", "", "zh-TW", "zh_Hant"},
      {"zh-SG", "", "zh-SG", "zh_Hans"},
      {"zh-Hans-CN via its language", "", "zh-Hans-CN", "zh_Hans"},
      {"en-GB via its language", "", "en-GB", "en_US"},
      {"pt-PT via its language", "", "pt-PT", "pt_BR"},
      {"nl-NL has no catalogue", "", "nl-NL", "en_US"},
      {"case-insensitive match", "", "DE-de", "de_DE"},
      {"codeset only counts for the language", "", "ko_KR.UTF-8", "ko_KR"},
      {"unreadable system locale", "", "", "en_US"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FixedDetector detector(c.system);
    EXPECT_EQ(DetermineLocale([&] { return c.host; }, detector), c.want);
  }
}

TEST(SystemLocaleDetector, ReadsTheLocaleVariablesInPosixOrder) {
  struct Case {
    const char* name;
    const char* lcAll;
    const char* lcMessages;
    const char* lang;
    std::string locale;
    std::string language;
  } cases[] = {
      {"LC_ALL first", "fr_FR.UTF-8", "de_DE", "es_ES", "fr_FR", "fr"},
      {"LC_MESSAGES next", nullptr, "de_DE.UTF-8@euro", "es_ES", "de_DE", "de"},
      {"LANG last", nullptr, nullptr, "zh_TW.UTF-8", "zh_TW", "zh"},
      {"empty values count as unset", "", "", "ja_JP", "ja_JP", "ja"},
      {"C and POSIX are no locale", "C", "POSIX", "C.UTF-8", "", ""},
      {"LC_ALL=C wins over LANG", "C", nullptr, "de_DE.UTF-8", "", ""},
      {"LC_MESSAGES=POSIX wins over LANG", nullptr, "POSIX", "fr_FR.UTF-8", "", ""},
      {"C.UTF-8 in LANG is no locale", nullptr, nullptr, "C.UTF-8", "", ""},
      {"nothing set", nullptr, nullptr, nullptr, "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto environment = [&](const char* variable) -> const char* {
      std::string_view v = variable;
      return v == "LC_ALL" ? c.lcAll : v == "LC_MESSAGES" ? c.lcMessages : v == "LANG" ? c.lang : nullptr;
    };
    // A system that keeps no locale of its own (POSIX): the environment decides.
    SystemLocaleDetector detector(environment, [] { return std::string(); });
    EXPECT_EQ(detector.DetectLocale(), c.locale);
    EXPECT_EQ(detector.DetectLanguage(), c.language);
    // One that keeps it (Windows): its name wins over any variable.
    SystemLocaleDetector windows(environment, [] { return std::string("pt-BR"); });
    // A non-empty platform name is returned unchanged, dash included, and its language is the part
    // before the dash.
    EXPECT_EQ(windows.DetectLocale(), "pt-BR");
    EXPECT_EQ(windows.DetectLanguage(), "pt");
  }
}

}  // namespace
}  // namespace monitoring::i18n
