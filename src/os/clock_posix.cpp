/*
 * Calendar times through the POSIX calls localtime_r, timegm and strptime, each passed straight
 * through.
 */
#include <time.h>

#include "os/clock.hpp"

namespace monitoring::os {

bool LocalTime(std::time_t t, std::tm& local, long& offsetSeconds) {
  if (::localtime_r(&t, &local) == nullptr) return false;
  // localtime_r fills tm_gmtoff with the offset east of UTC in seconds.
  offsetSeconds = static_cast<long>(local.tm_gmtoff);
  return true;
}

std::time_t FromUTC(std::tm& utc) { return ::timegm(&utc); }

const char* ParseTime(const char* text, const char* layout, std::tm& tm) { return ::strptime(text, layout, &tm); }

}  // namespace monitoring::os
