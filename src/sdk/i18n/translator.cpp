/*
 * Looks a text up in the shared store and fills its placeholders. BoundTranslator captures a
 * locale by value, so each call repeats that lookup.
 */
#include "sdk/i18n/translator.hpp"

#include "sdk/i18n/translation_store.hpp"
#include "text/template.hpp"

namespace monitoring::sdk::i18n {

std::string Translate(std::string_view locale, std::string_view id, const nlohmann::json& data) {
  auto text = Store().Lookup(locale, id);
  if (!text) return std::string(id);
  if (text->find("{{") != std::string::npos) {
    auto filled = text::RenderTemplate(id, *text, data);
    *text = filled ? std::move(*filled) : filled.error().message;
  }
  // An empty stored text, or a template that renders to nothing, falls back to the id.
  if (text->empty()) return std::string(id);
  return std::move(*text);
}

TranslateFunc BoundTranslator(std::string locale) {
  return [locale = std::move(locale)](std::string_view id, const nlohmann::json& data) {
    return Translate(locale, id, data);
  };
}

}  // namespace monitoring::sdk::i18n
