#pragma once
// A point in time with the zone offset it was written with, as the host files
// store it (RFC 3339 text). The default value is the zero time,
// 0001-01-01T00:00:00Z, which the files use for "never".

#include <cstdint>
#include <string>
#include <string_view>

#include "base/error.hpp"

namespace monitoring::sdk::configuration {

struct Time {
  static constexpr std::int64_t kZeroUnixSeconds = -62135596800;  // 0001-01-01T00:00:00Z

  std::int64_t unixSeconds = kZeroUnixSeconds;  // seconds since 1970-01-01T00:00:00Z
  std::int32_t nanos = 0;                       // 0..999999999
  std::int32_t offsetSeconds = 0;               // zone offset east of UTC

  bool IsZero() const { return unixSeconds == kZeroUnixSeconds && nanos == 0; }

  // The instant in the local time zone of this process.
  static Time FromUnixLocal(std::int64_t seconds);

  // Same instant (the offset does not take part).
  friend bool operator==(const Time& a, const Time& b) {
    return a.unixSeconds == b.unixSeconds && a.nanos == b.nanos;
  }
};

// RFC 3339 with the fraction's trailing zeros dropped, "Z" for offset 0.
// Fails for years outside 0..9999, which the text form cannot hold.
Result<std::string> FormatRFC3339(const Time& t);
// Parses "YYYY-MM-DDTHH:MM:SS[.frac](Z|+hh:mm|-hh:mm)".
Result<Time> ParseRFC3339(std::string_view text);

}  // namespace monitoring::sdk::configuration
