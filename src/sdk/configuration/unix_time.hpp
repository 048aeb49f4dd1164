#pragma once
// A point in time whose JSON form is an integer count of seconds since the
// Unix epoch, as token payloads and token service answers carry it.

#include <cstdint>

#include <nlohmann/json.hpp>

#include "base/error.hpp"
#include "sdk/configuration/time.hpp"

namespace monitoring::sdk::configuration {

class UnixTime {
 public:
  UnixTime() = default;  // the zero time
  explicit UnixTime(configuration::Time t) : time_(t) {}

  configuration::Time Time() const { return time_; }

  // Reads a JSON integer (null counts as 0) into the instant in local time;
  // fractions, exponent forms and strings are errors.
  static Result<UnixTime> FromJSON(const nlohmann::ordered_json& value);
  // The instant's whole seconds since the epoch.
  nlohmann::ordered_json ToJSON() const { return time_.unixSeconds; }

  friend bool operator==(const UnixTime&, const UnixTime&) = default;

 private:
  configuration::Time time_;
};

}  // namespace monitoring::sdk::configuration
