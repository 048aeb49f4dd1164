/*
 * Picks a translation catalogue for a list of locale sources. Each source is split into language
 * tags, Chinese region tags are folded into script tags, and each tag and its shorter prefixes are
 * matched against supportedLocales; the first hit is loaded into the store and bound, otherwise
 * English is returned. English is loaded once per process before any search.
 */
#include "sdk/i18n/locale_choice.hpp"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <iostream>
#include <mutex>
#include <vector>

#include "sdk/i18n/resources.hpp"
#include "sdk/i18n/translator.hpp"

namespace monitoring::sdk::i18n {
namespace {

constexpr std::string_view kEnglishAsset = "i18n/resources/en_US.all.json";

// The languages whose tags the source splitting recognises: those of the
// catalogues. Anything else ("xx", "UTF-8") yields no tag.
constexpr std::array<std::string_view, 9> kKnownLanguages = {"de", "en", "es", "fr", "it", "ja", "ko", "pt", "zh"};

// Only damaged embedded data can fail here, which no caller could mend.
void loadOrStop(std::string_view assetName) {
  if (auto loaded = loadAsset(assetName); !loaded) {
    std::cerr << loaded.error().message << "\n";
    std::exit(2);
  }
}

void ensureEnglish() {
  static std::once_flag once;
  std::call_once(once, [] { loadOrStop(kEnglishAsset); });
}

std::string_view trimBlanks(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

std::vector<std::string> languageTags(std::string_view source) {
  std::vector<std::string> tags;
  std::size_t start = 0;
  // The <= lets the last piece be handled; e.g. "en_US.UTF-8" gives "en-us" and "utf-8", and only
  // "en-us" is kept because "utf" is not a known language.
  while (start <= source.size()) {
    auto end = source.find_first_of(",;.", start);
    if (end == std::string_view::npos) end = source.size();
    auto tag = normalizeLocale(trimBlanks(source.substr(start, end - start)));
    auto language = std::string_view(tag).substr(0, tag.find('-'));
    if (std::ranges::find(kKnownLanguages, language) != kKnownLanguages.end()) tags.push_back(std::move(tag));
    start = end + 1;
  }
  return tags;
}

std::string canonicalChinese(std::string tag) {
  // Region tags are looked up as script tags, so zh-tw and zh-hk both search for zh-hant.
  if (tag == "zh-cn" || tag == "zh-sg") return "zh-hans";
  if (tag == "zh-hk" || tag == "zh-tw") return "zh-hant";
  return tag;
}

// The tag and its prefixes ending at a "-", longest first.
std::vector<std::string_view> candidates(std::string_view tag) {
  std::vector<std::string_view> out{tag};
  // The dash > 0 check keeps a leading "-" from adding an empty prefix; "zh-hant-tw" gives
  // zh-hant-tw, zh-hant, zh.
  for (auto dash = tag.rfind('-'); dash != std::string_view::npos && dash > 0; dash = tag.rfind('-', dash - 1)) {
    out.push_back(tag.substr(0, dash));
  }
  return out;
}

const std::pair<const std::string, std::string>* matchKey(const std::map<std::string, std::string>& table,
                                                          std::string_view candidate) {
  for (const auto& entry : table) {
    // Prefix match in the map's sorted order: with keys de-at and de-de, the candidate "de" picks
    // de-at.
    if (entry.first.starts_with(candidate)) return &entry;
  }
  return nullptr;
}

}  // namespace

TranslateFunc Tfunc(std::span<const std::string> sources) {
  ensureEnglish();
  auto english = BoundTranslator("en_US");
  const auto table = supportedLocales();
  for (const auto& source : sources) {
    if (source.empty()) continue;
    // An exact "en_US" skips tag parsing and the asset search.
    if (source == "en_US") return english;
    for (auto& tag : languageTags(source)) {
      tag = canonicalChinese(std::move(tag));
      for (auto candidate : candidates(tag)) {
        if (const auto* match = matchKey(table, candidate)) {
          loadOrStop(match->second);
          return BoundTranslator(match->first);
        }
      }
    }
  }
  return english;
}

TranslateFunc Tfunc(std::initializer_list<std::string_view> sources) {
  // The span overload needs std::string elements, so the views are copied first.
  std::vector<std::string> copies(sources.begin(), sources.end());
  return Tfunc(std::span<const std::string>(copies));
}

void InitForStartup() { SetT(Tfunc({"en_US"})); }

void SelectLocale(std::string_view hostLocale) { SetT(Tfunc({hostLocale})); }

}  // namespace monitoring::sdk::i18n
