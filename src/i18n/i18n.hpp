#pragma once
// The plugin's message catalogue: process-wide translation function of the
// plugin's own code, bound at start-up to the chosen locale.

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "sdk/i18n/i18n.hpp"

namespace monitoring::i18n {

// (message id, data map or null) -> text; a missing id yields the id itself.
std::string T(std::string_view id, const nlohmann::json& data = nullptr);

void SetT(sdk::i18n::TranslateFunc translate);

}  // namespace monitoring::i18n
