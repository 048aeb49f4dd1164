/*
 * Reads a JSON number of seconds into a Time stamped with this process's zone offset; null gives
 * the epoch, not the zero time.
 */
#include "sdk/configuration/unix_time.hpp"

#include <limits>

namespace monitoring::sdk::configuration {

Result<UnixTime> UnixTime::FromJSON(const nlohmann::ordered_json& value) {
  if (value.is_null()) return UnixTime(configuration::Time::FromUnixLocal(0));
  // Unsigned is tested first so that values above the int64 maximum are rejected before any
  // conversion.
  if (value.is_number_unsigned()) {
    const auto u = value.get<std::uint64_t>();
    if (u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
      return Fail("unix time out of range", ErrorKind::Decode);
    }
    return UnixTime(configuration::Time::FromUnixLocal(static_cast<std::int64_t>(u)));
  }
  if (value.is_number_integer()) return UnixTime(configuration::Time::FromUnixLocal(value.get<std::int64_t>()));
  return Fail("unix time must be an integer number of seconds", ErrorKind::Decode);
}

}  // namespace monitoring::sdk::configuration
