// Placeholder binding until the catalogue store lands: answers every id with itself.
#include "sdk/i18n/i18n.hpp"

namespace monitoring::sdk::i18n {
namespace {
TranslateFunc& current() {
  static TranslateFunc f = [](std::string_view id, const nlohmann::json&) { return std::string(id); };
  return f;
}
}  // namespace
std::string T(std::string_view id, const nlohmann::json& data) { return current()(id, data); }
void SetT(TranslateFunc translate) { current() = std::move(translate); }
}  // namespace monitoring::sdk::i18n
