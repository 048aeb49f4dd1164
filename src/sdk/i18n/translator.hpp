#pragma once
// Translation functions bound to one locale of the shared store.

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "sdk/i18n/i18n.hpp"

namespace monitoring::sdk::i18n {

// The lookup both catalogues share: a missing id gives the id; a text
// without "{{" is returned as it is; otherwise its "{{.Name}}" placeholders
// are filled from `data` (values inserted literally), a template failure
// giving the failure's text; an empty result gives the id.
std::string Translate(std::string_view locale, std::string_view id, const nlohmann::json& data);

TranslateFunc BoundTranslator(std::string locale);

}  // namespace monitoring::sdk::i18n
