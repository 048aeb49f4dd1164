#pragma once
// Shared helpers of the console layer's tests: scoped colour state, and a
// runtime catalogue stand-in that fills "{{.Count}}".

#include <cstdlib>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "sdk/i18n/i18n.hpp"
#include "sdk/terminal/colors.hpp"

namespace monitoring::sdk::terminal::testing {

// Sets the colour switch for one test and puts the previous state back.
class ScopedColors {
 public:
  explicit ScopedColors(bool on)
      : switch_(ColorSwitch()), terminal_(TerminalSupportsColors()), user_(UserAskedForColors()) {
    SetColorSwitch(on);
  }
  ~ScopedColors() {
    SetColorSwitch(switch_);
    SetTerminalSupportsColors(terminal_);
    SetUserAskedForColors(user_);
  }
  ScopedColors(const ScopedColors&) = delete;
  ScopedColors& operator=(const ScopedColors&) = delete;

 private:
  bool switch_;
  bool terminal_;
  std::string user_;
};

// Binds the runtime T to English texts with "{{.Count}}" filled, and "OK" /
// "FAILED" optionally replaced, for one test.
class ScopedCatalogue {
 public:
  explicit ScopedCatalogue(std::string ok = "OK", std::string failed = "FAILED") {
    sdk::i18n::SetT([ok, failed](std::string_view id, const nlohmann::json& data) {
      if (id == "OK") return ok;
      if (id == "FAILED") return failed;
      std::string text(id);
      const std::string placeholder = "{{.Count}}";
      if (auto at = text.find(placeholder); at != std::string::npos && data.is_object() && data.contains("Count")) {
        text.replace(at, placeholder.size(), data["Count"].dump());
      }
      return text;
    });
  }
  ~ScopedCatalogue() {
    sdk::i18n::SetT([](std::string_view id, const nlohmann::json&) { return std::string(id); });
  }
  ScopedCatalogue(const ScopedCatalogue&) = delete;
  ScopedCatalogue& operator=(const ScopedCatalogue&) = delete;
};

}  // namespace monitoring::sdk::terminal::testing
