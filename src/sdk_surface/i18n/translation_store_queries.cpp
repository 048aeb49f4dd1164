// What a translation store holds, asked from outside: which locales it has.
// For programs that list or diagnose their catalogues; the plugin only looks
// texts up. Declared with the store in the runtime's i18n module.

#include <algorithm>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "sdk/i18n/translation_store.hpp"

namespace monitoring::sdk::i18n {

bool TranslationStore::HasLocale(std::string_view locale) const {
  const auto key = StoreLocaleKey(locale);
  std::shared_lock lock(mutex_);
  return byLocale_.contains(key);
}

std::vector<std::string> TranslationStore::Locales() const {
  std::shared_lock lock(mutex_);
  std::vector<std::string> keys;
  for (const auto& [k, _] : byLocale_) keys.push_back(k);
  std::ranges::sort(keys);
  return keys;
}

}  // namespace monitoring::sdk::i18n
