/*
 * Maps system locale names onto SupportedLocales, comparing without regard to letter case and
 * returning the list's own spelling.
 */
#include "i18n/locales.hpp"

#include <algorithm>

#include "text/ascii.hpp"

namespace monitoring::i18n {
namespace {

const std::string_view* findSupported(std::string_view name) {
  auto it =
      std::ranges::find_if(SupportedLocales, [&](std::string_view l) { return text::EqualFoldAscii(l, name); });
  return it == SupportedLocales.end() ? nullptr : &*it;
}

}  // namespace

std::string normalize(std::string_view name) {
  std::string result(name);
  // Only the first dash is replaced: "pt-BR" becomes "pt_br", and the list lookup returns "pt_BR".
  if (auto dash = result.find('-'); dash != std::string::npos) result[dash] = '_';
  result = text::ToLowerAscii(result);
  if (const auto* entry = findSupported(result)) return std::string(*entry);
  // Only five-character names can be the Chinese regional aliases. Any other unsupported name
  // comes back lower-cased; for example, "nl-NL" returns "nl_nl".
  if (result.size() != 5) return result;
  if (result == "zh_cn" || result == "zh_sg") return "zh_Hans";
  if (result == "zh_hk" || result == "zh_tw") return "zh_Hant";
  return result;
}

bool isSupported(std::string_view name) { return findSupported(name) != nullptr; }

std::string defaultLocaleForLang(std::string_view language) {
  if (language.empty()) return "";
  const auto wanted = text::ToLowerAscii(language);
  for (auto locale : SupportedLocales) {
    // A language matches on the first two letters only, so "zh" meets zh_Hans before zh_Hant, and
    // a three-letter language never matches.
    if (LangOfLocale(locale) == wanted) return std::string(locale);
  }
  return "";
}

std::string LangOfLocale(std::string_view locale) {
  return locale.size() < 2 ? std::string() : std::string(locale.substr(0, 2));
}

}  // namespace monitoring::i18n
