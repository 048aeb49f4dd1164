#pragma once
// The plugin catalogue's locales and the rules that map a system locale name
// onto one of them.

#include <array>
#include <string>
#include <string_view>

namespace monitoring::i18n {

// In fallback order: the first entry of a language wins ("zh" -> zh_Hans).
inline constexpr std::array<std::string_view, 10> SupportedLocales = {
    "en_US", "de_DE", "es_ES", "fr_FR", "it_IT", "ja_JP", "ko_KR", "pt_BR", "zh_Hans", "zh_Hant"};

// First "-" becomes "_", then lower case; a supported name comes back in the
// list's own spelling, zh_cn/zh_sg as zh_Hans, zh_hk/zh_tw as zh_Hant.
std::string normalize(std::string_view name);

// Equal to an entry of SupportedLocales ignoring letter case.
bool isSupported(std::string_view name);

// The first supported locale of a two-letter language, or "".
std::string defaultLocaleForLang(std::string_view language);

// The first two characters, or "" for a shorter name.
std::string LangOfLocale(std::string_view locale);

}  // namespace monitoring::i18n
