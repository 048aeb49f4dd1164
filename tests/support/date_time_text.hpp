#pragma once
// A date-time written back in UTC with three fractional digits
// ("2006-01-02T15:04:05.000Z"): how the tests show a decoded instant.

#include <chrono>
#include <cstdio>
#include <string>

#include "core/date_time.hpp"

namespace monitoring::core {

inline std::string FormatDateTime(const DateTime& value) {
  auto day = std::chrono::floor<std::chrono::days>(value.instant);
  std::chrono::year_month_day date{day};
  std::chrono::hh_mm_ss<std::chrono::nanoseconds> time{value.instant - day};
  char buffer[40];
  std::snprintf(buffer, sizeof buffer, "%04d-%02u-%02uT%02d:%02d:%02d.%03dZ", static_cast<int>(date.year()),
                static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                static_cast<int>(time.hours().count()), static_cast<int>(time.minutes().count()),
                static_cast<int>(time.seconds().count()),
                static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(time.subseconds()).count()));
  return buffer;
}

}  // namespace monitoring::core
