#pragma once
// Choosing the runtime catalogue's locale. The runtime's texts follow the
// host's Locale setting only: English at start, rebound for each command run.

#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

#include "sdk/i18n/i18n.hpp"

namespace monitoring::sdk::i18n {

// A function bound to the first source that names a catalogue (by language
// tag and its prefixes), else the English one. Never fails; a catalogue that
// cannot be loaded (damaged embedded data) stops the program.
TranslateFunc Tfunc(std::span<const std::string> sources);
TranslateFunc Tfunc(std::initializer_list<std::string_view> sources);

// Program start: loads the English runtime catalogue and binds T to it.
void InitForStartup();

// Start of a command run: rebinds T to the host's Locale value (may be empty).
void SelectLocale(std::string_view hostLocale);

}  // namespace monitoring::sdk::i18n
