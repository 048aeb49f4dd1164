/*
 * Turns a catalogue's JSON text into id/translation pairs and keeps them per locale in one
 * process-wide store. ParseCatalogue checks the array, then each entry through messageOf, and
 * stops at the first bad one. AddCatalogue hands the whole list to the shared store's Add. Add and
 * Lookup both normalise the locale with StoreLocaleKey; Add locks the mutex exclusively and Lookup
 * shares it.
 */
#include "sdk/i18n/translation_store.hpp"

#include <algorithm>
#include <mutex>

#include <nlohmann/json.hpp>

#include "text/ascii.hpp"
#include "text/json_parse.hpp"

namespace monitoring::sdk::i18n {
namespace {

// The index names the entry in each error: the third element gives "catalogue entry 2 ...". The id
// is checked first, so an entry lacking both members reports only the id.
Result<Message> messageOf(const nlohmann::json& entry, std::size_t index) {
  auto where = "catalogue entry " + std::to_string(index);
  if (!entry.is_object()) return Fail(where + " is not an object", ErrorKind::Decode);
  auto id = entry.find("id");
  auto translation = entry.find("translation");
  if (id == entry.end() || !id->is_string()) return Fail(where + " has no string \"id\"", ErrorKind::Decode);
  if (translation == entry.end() || !translation->is_string()) {
    return Fail(where + " has no string \"translation\"", ErrorKind::Decode);
  }
  return Message{id->get<std::string>(), translation->get<std::string>()};
}

}  // namespace

Result<std::vector<Message>> ParseCatalogue(std::string_view json) {
  auto parsed = text::ParseJSON(json);
  if (!parsed) return Fail(std::move(parsed.error()));
  nlohmann::json doc = std::move(*parsed);
  if (!doc.is_array()) return Fail("catalogue is not a JSON array", ErrorKind::Decode);
  std::vector<Message> messages;
  messages.reserve(doc.size());
  for (std::size_t i = 0; i < doc.size(); ++i) {
    auto message = messageOf(doc[i], i);
    if (!message) return Fail(std::move(message.error()));
    messages.push_back(std::move(*message));
  }
  return messages;
}

std::string StoreLocaleKey(std::string_view locale) {
  std::string key = text::ToLowerAscii(locale);
  // For example, "en_US" is lowered to "en_us" and then becomes "en-us".
  std::replace(key.begin(), key.end(), '_', '-');
  return key;
}

// An id already stored for the locale, or repeated within `messages`, ends up with the last text
// given for it.
void TranslationStore::Add(std::string_view locale, std::vector<Message> messages) {
  std::unique_lock lock(mutex_);
  auto& texts = byLocale_[StoreLocaleKey(locale)];
  for (auto& m : messages) texts.insert_or_assign(std::move(m.id), std::move(m.translation));
}

// The key is built before the shared lock is taken. The transparent Hash and equal_to<> let find
// take the string_view id without building a string.
std::optional<std::string> TranslationStore::Lookup(std::string_view locale, std::string_view id) const {
  const auto key = StoreLocaleKey(locale);
  std::shared_lock lock(mutex_);
  auto texts = byLocale_.find(key);
  if (texts == byLocale_.end()) return std::nullopt;
  auto text = texts->second.find(id);
  if (text == texts->second.end()) return std::nullopt;
  return text->second;
}


TranslationStore& Store() {
  static TranslationStore store;
  return store;
}

// A bad entry anywhere leaves the store unchanged, because Add runs only after every entry has
// parsed.
Status AddCatalogue(std::string_view locale, std::string_view json) {
  auto messages = ParseCatalogue(json);
  if (!messages) return Fail(std::move(messages.error()));
  Store().Add(locale, std::move(*messages));
  return {};
}

// For example, "cat/de_DE.all.json" becomes "de_DE". ".all.json" is tried first; ".json" alone
// would leave "de_DE.all". Other names are returned whole, and case is kept.
std::string LocaleOfFileName(std::string_view fileName) {
  auto slash = fileName.find_last_of("/\\");
  if (slash != std::string_view::npos) fileName.remove_prefix(slash + 1);
  for (std::string_view suffix : {".all.json", ".json"}) {
    if (fileName.ends_with(suffix)) return std::string(fileName.substr(0, fileName.size() - suffix.size()));
  }
  return std::string(fileName);
}

}  // namespace monitoring::sdk::i18n
