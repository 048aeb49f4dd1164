#include <cstdlib>
#include <string_view>

#include "i18n/detector.hpp"
#include "os/locale.hpp"

namespace monitoring::i18n {
namespace {

std::string_view localeName(std::string_view value) {
  return value.substr(0, value.find_first_of(".@"));
}

}  // namespace

std::string LanguageOfLocaleName(std::string_view name) {
  name = name.substr(0, name.find('.'));
  return std::string(name.substr(0, name.find_first_of("-_")));
}

std::string SystemLocaleDetector::DetectLocale() const {
  // Windows keeps the user's locale itself (the user's default, else the
  // system's); elsewhere the environment holds it.
  if (std::string name = system_ ? system_() : os::SystemLocaleName(); !name.empty()) {
    return std::string(localeName(name));
  }
  for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = environment_(variable);
    if (value == nullptr || *value == '\0') continue;
    // The first variable that is set wins even when it names no language:
    // a lower one must not bring one back.
    auto name = localeName(value);
    if (name.empty() || name == "C" || name == "POSIX") return "";
    return std::string(name);
  }
  return "";
}

std::string SystemLocaleDetector::DetectLanguage() const { return LanguageOfLocaleName(DetectLocale()); }

}  // namespace monitoring::i18n
