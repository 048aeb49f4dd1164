#include "i18n/locales.hpp"

#include <algorithm>
#include <cctype>

namespace monitoring::i18n {
namespace {

std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

bool equalFold(std::string_view a, std::string_view b) {
  return std::ranges::equal(a, b, [](char x, char y) {
    return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
  });
}

const std::string_view* findSupported(std::string_view name) {
  auto it = std::ranges::find_if(SupportedLocales, [&](std::string_view l) { return equalFold(l, name); });
  return it == SupportedLocales.end() ? nullptr : &*it;
}

}  // namespace

std::string normalize(std::string_view name) {
  std::string result(name);
  if (auto dash = result.find('-'); dash != std::string::npos) result[dash] = '_';
  result = lower(result);
  if (const auto* entry = findSupported(result)) return std::string(*entry);
  if (result.size() != 5) return result;
  if (result == "zh_cn" || result == "zh_sg") return "zh_Hans";
  if (result == "zh_hk" || result == "zh_tw") return "zh_Hant";
  return result;
}

bool isSupported(std::string_view name) { return findSupported(name) != nullptr; }

std::string defaultLocaleForLang(std::string_view language) {
  if (language.empty()) return "";
  const auto wanted = lower(language);
  for (auto locale : SupportedLocales) {
    if (LangOfLocale(locale) == wanted) return std::string(locale);
  }
  return "";
}

std::string LangOfLocale(std::string_view locale) {
  return locale.size() < 2 ? std::string() : std::string(locale.substr(0, 2));
}

}  // namespace monitoring::i18n
