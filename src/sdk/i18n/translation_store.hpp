#pragma once
// The process-wide translation store shared by the plugin's and the runtime's
// catalogues: for each locale, a map from message id to text. Locales are
// compared case-insensitively with "-" and "_" alike; additions replace the
// texts of ids already present. Lookups read shared, additions write
// exclusively.

#include <optional>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "base/error.hpp"

namespace monitoring::sdk::i18n {

struct Message {
  std::string id;
  std::string translation;
};

// Parses a catalogue: a JSON array of objects with the string members "id"
// and "translation". A malformed catalogue gives the parse error's text.
Result<std::vector<Message>> ParseCatalogue(std::string_view json);

// The store's spelling of a locale name: lower case, "_" written as "-".
std::string StoreLocaleKey(std::string_view locale);

class TranslationStore {
 public:
  void Add(std::string_view locale, std::vector<Message> messages);
  std::optional<std::string> Lookup(std::string_view locale, std::string_view id) const;
  // Defined in the SDK surface (sdk_surface/i18n/translation_store_queries.cpp).
  bool HasLocale(std::string_view locale) const;
  std::vector<std::string> Locales() const;  // store keys, for diagnostics and tests

 private:
  struct Hash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
  };
  using Texts = std::unordered_map<std::string, std::string, Hash, std::equal_to<>>;

  mutable std::shared_mutex mutex_;
  std::unordered_map<std::string, Texts, Hash, std::equal_to<>> byLocale_;
};

TranslationStore& Store();

// Parses a catalogue and adds it to the process-wide store under `locale`.
Status AddCatalogue(std::string_view locale, std::string_view json);

// The locale of a catalogue file name: the part in front of ".all.json"
// (also accepting a bare ".json"), after the last path separator.
std::string LocaleOfFileName(std::string_view fileName);

}  // namespace monitoring::sdk::i18n
