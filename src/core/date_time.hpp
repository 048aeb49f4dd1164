#pragma once
// Date-times of service records: read from the accepted layouts, kept with
// nanoseconds, written back in UTC with three fractional digits.

#include <chrono>
#include <string>
#include <string_view>

#include "base/error.hpp"

namespace monitoring::core {

struct DateTime {
  std::chrono::sys_time<std::chrono::nanoseconds> instant{};
  friend bool operator==(const DateTime&, const DateTime&) = default;
};

// Tries the accepted layouts in order; an empty text is the Unix epoch.
Result<DateTime> ParseDateTime(std::string_view text);

}  // namespace monitoring::core
