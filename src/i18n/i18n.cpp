#include "i18n/i18n.hpp"

#include "i18n/catalogue.hpp"

namespace monitoring::i18n {
namespace {

// Until start-up binds it, T answers in English (loaded on first use), so
// that code run without the start-up (tests, tools) gets real texts.
sdk::i18n::TranslateFunc& current() {
  static sdk::i18n::TranslateFunc f = [](std::string_view id, const nlohmann::json& data) {
    static const sdk::i18n::TranslateFunc english =
        InitWithLocale("en_US").value_or([](std::string_view id, const nlohmann::json&) { return std::string(id); });
    return english(id, data);
  };
  return f;
}

}  // namespace

std::string T(std::string_view id, const nlohmann::json& data) { return current()(id, data); }

void SetT(sdk::i18n::TranslateFunc translate) { current() = std::move(translate); }

}  // namespace monitoring::i18n
