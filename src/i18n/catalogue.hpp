#pragma once
// Choosing the plugin's locale and binding its translation function.

#include <functional>
#include <string>
#include <string_view>

#include "base/error.hpp"
#include "i18n/detector.hpp"
#include "sdk/i18n/i18n.hpp"

namespace monitoring::i18n {

// Any source of the host's Locale setting (a host file object, a value).
using LocaleSource = std::function<std::string()>;

// Host Locale as stored if non-empty, else the system locale if supported,
// else the first locale of the system language, else "en_US".
std::string DetermineLocale(const LocaleSource& config, const Detector& detector);

// Loads "<locale>.all.json" from the embedded assets into the store.
Status loadFromAsset(std::string_view locale);

Result<sdk::i18n::TranslateFunc> InitWithLocale(std::string_view locale);

// Program start: binds the plugin's T from the host's Locale value (may be
// empty), else the system locale, else "en_US". A host value without a
// catalogue (en-US, nl_NL) does not stop the program: the choice goes on
// without it. Returns the locale bound.
std::string InitForStartup(std::string hostLocale, const Detector& detector);

}  // namespace monitoring::i18n
