// Placeholder binding until the catalogue store lands: answers every id with itself.
#include "i18n/i18n.hpp"

namespace monitoring::i18n {
namespace {
sdk::i18n::TranslateFunc& current() {
  static sdk::i18n::TranslateFunc f = [](std::string_view id, const nlohmann::json&) { return std::string(id); };
  return f;
}
}  // namespace
std::string T(std::string_view id, const nlohmann::json& data) { return current()(id, data); }
void SetT(sdk::i18n::TranslateFunc translate) { current() = std::move(translate); }
}  // namespace monitoring::i18n
