#include "sdk/i18n/i18n.hpp"

#include "sdk/i18n/locale_choice.hpp"

namespace monitoring::sdk::i18n {
namespace {

// Until start-up binds it, T answers in English (loaded on first use), so
// that nothing printed early comes out as bare ids.
TranslateFunc& current() {
  static TranslateFunc f = [](std::string_view id, const nlohmann::json& data) {
    static const TranslateFunc english = Tfunc({"en_US"});
    return english(id, data);
  };
  return f;
}

}  // namespace

std::string T(std::string_view id, const nlohmann::json& data) { return current()(id, data); }

void SetT(TranslateFunc translate) { current() = std::move(translate); }

}  // namespace monitoring::sdk::i18n
