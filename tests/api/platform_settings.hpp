#pragma once
// The platform's settings for a test: the built-in ones with the members it
// points at its own servers.

#include <string>

#include "api/platform.hpp"

namespace monitoring::testing {

inline api::PlatformSettings DefaultsWith(std::string api::PlatformSettings::*member, std::string value) {
  api::PlatformSettings settings = api::DefaultPlatformSettings();
  settings.*member = std::move(value);
  return settings;
}

}  // namespace monitoring::testing
