#pragma once
// The filters of alert list: --enabled and --severity as tests of one alert.

#include <string>

#include "models/alerts_reader.hpp"

namespace monitoring::commands::alert_list {

// The --enabled filter as a test of one alert, usable as the answer is read:
// none (an empty test) for "all"; otherwise an alert passes when its enabled
// state written as "true"/"false" equals the value.
models::AlertTest FilterAlertsByEnabled(const std::string& enabled);

// The --severity filter from the flag's value, as a test of one alert: the
// value is lower-cased and cut at commas, each piece trimmed of blanks and
// tabs, empty pieces dropped ("high, low" means the labels high and low).
// None (an empty test) when no piece is left or any piece is "all";
// otherwise an alert passes when its lower-cased label is one of the pieces.
models::AlertTest FilterAlertsBySeverity(const std::string& severity);

}  // namespace monitoring::commands::alert_list
