#pragma once
// The runtime's message catalogue: process-wide translation function used by
// the terminal UI, prompts, the plugin configuration store and the token
// clients. English until the runtime rebinds it to the host's locale.

#include <functional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace monitoring::sdk::i18n {

// (message id, data map or null) -> text. A missing id yields the id itself;
// "{{.Name}}" placeholders are filled from the data map.
using TranslateFunc = std::function<std::string(std::string_view id, const nlohmann::json& data)>;

std::string T(std::string_view id, const nlohmann::json& data = nullptr);

// Replaces the process-wide function (start-up, locale rebinding, tests).
void SetT(TranslateFunc translate);

}  // namespace monitoring::sdk::i18n
