#pragma once
// Calendar times: the local time zone and UTC broken-down times.

#include <ctime>

namespace monitoring::os {

// The local calendar time of t and its offset east of UTC in seconds;
// false when the system cannot tell.
bool LocalTime(std::time_t t, std::tm& local, long& offsetSeconds);

// The time of a broken-down UTC calendar time (timegm).
std::time_t FromUTC(std::tm& utc);

// Reads text in the strptime layout into tm; the end of what was read, or
// null when text does not fit the layout.
const char* ParseTime(const char* text, const char* layout, std::tm& tm);

}  // namespace monitoring::os
