/*
 * Converts between Time and RFC 3339 text. ParseRFC3339 checks the fixed-width date and clock
 * fields, hands the tail to Fraction and Offset, turns the date into days with DaysFromCivil and
 * subtracts the offset to reach UTC seconds. FormatRFC3339 reverses this: it adds the offset back,
 * splits local seconds into days and time of day with FloorDiv, and rebuilds the date with
 * CivilFromDays.
 */
#include "sdk/configuration/time.hpp"

#include <ctime>
#include <cstdio>

#include "os/clock.hpp"

namespace monitoring::sdk::configuration {
namespace {

// Days since 1970-01-01 of a proleptic Gregorian date, and back.
std::int64_t DaysFromCivil(std::int64_t y, unsigned m, unsigned d) {
  // Counts years from March so February, and any leap day, falls at the end of the year; e.g.
  // 1970-01-01 becomes year 1969 with doy 306, and the whole sum comes to 0.
  y -= m <= 2;
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const auto yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

struct Civil {
  std::int64_t year;
  unsigned month, day;
};

// Inverse of DaysFromCivil: 0 gives 1970-01-01 and -1 gives 1969-12-31.
Civil CivilFromDays(std::int64_t z) {
  z += 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const auto doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  const unsigned d = doy - (153 * mp + 2) / 5 + 1;
  const unsigned m = mp < 10 ? mp + 3 : mp - 9;
  return {static_cast<std::int64_t>(yoe) + era * 400 + (m <= 2), m, d};
}

// Rounds toward negative infinity so instants before 1970 split correctly: FloorDiv(-1, 86400) is
// -1, leaving 86399 seconds, i.e. 23:59:59 of the previous day.
std::int64_t FloorDiv(std::int64_t a, std::int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

bool Digits(std::string_view s, std::size_t pos, std::size_t n, int& out) {
  // Fails instead of reading past the end, so callers may probe a position before checking the
  // length.
  if (pos + n > s.size()) return false;
  out = 0;
  for (std::size_t i = pos; i < pos + n; ++i) {
    if (s[i] < '0' || s[i] > '9') return false;
    out = out * 10 + (s[i] - '0');
  }
  return true;
}

unsigned DaysIn(std::int64_t year, unsigned month) {
  static constexpr unsigned kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return month == 2 && leap ? 29 : kDays[month - 1];
}

Error BadTime(std::string_view text) {
  return Error("parsing time \"" + std::string(text) + "\": not an RFC 3339 time", ErrorKind::Decode);
}

// Parses ".ddd" at pos into nanoseconds; advances pos.
bool Fraction(std::string_view s, std::size_t& pos, std::int32_t& nanos) {
  if (pos >= s.size() || s[pos] != '.') return true;
  ++pos;
  std::size_t digits = 0;
  std::int64_t value = 0;
  while (pos < s.size() && s[pos] >= '0' && s[pos] <= '9') {
    // Digits after the ninth are read but dropped, so the value truncates instead of rounding:
    // .1234567891 gives 123456789.
    if (digits < 9) value = value * 10 + (s[pos] - '0');
    ++digits;
    ++pos;
  }
  // A dot with no digits after it is malformed; text with no dot at all is accepted above and
  // nanos is left as it was.
  if (digits == 0) return false;
  // Scales to nanoseconds: .5 gives 500000000.
  for (std::size_t i = digits; i < 9; ++i) value *= 10;
  nanos = static_cast<std::int32_t>(value);
  return true;
}

bool Offset(std::string_view s, std::size_t pos, std::int32_t& offset) {
  if (pos + 1 == s.size() && s[pos] == 'Z') {
    offset = 0;
    return true;
  }
  int hh = 0, mm = 0;
  // The offset must end the text exactly; e.g. "+05:30" gives 19800 and "-05:30" gives -19800.
  if (pos + 6 != s.size() || (s[pos] != '+' && s[pos] != '-') || s[pos + 3] != ':') return false;
  if (!Digits(s, pos + 1, 2, hh) || !Digits(s, pos + 4, 2, mm) || hh > 23 || mm > 59) return false;
  offset = (hh * 3600 + mm * 60) * (s[pos] == '-' ? -1 : 1);
  return true;
}

}  // namespace

Time Time::FromUnixLocal(std::int64_t seconds) {
  Time t;
  t.unixSeconds = seconds;
  const std::time_t clock = static_cast<std::time_t>(seconds);
  std::tm local{};
  long offset = 0;
  t.offsetSeconds = os::LocalTime(clock, local, offset) ? static_cast<std::int32_t>(offset) : 0;
  return t;
}

Result<std::string> FormatRFC3339(const Time& t) {
  // Wall-clock seconds in the stored zone, so the printed fields match the offset written after
  // them.
  const std::int64_t local = t.unixSeconds + t.offsetSeconds;
  const std::int64_t days = FloorDiv(local, 86400);
  const std::int64_t secs = local - days * 86400;
  const Civil c = CivilFromDays(days);
  // Checked after applying the offset, because the zone can move an instant across a year
  // boundary.
  if (c.year < 0 || c.year > 9999) return Fail("Time.MarshalJSON: year outside of range [0,9999]", ErrorKind::Generic);
  char buf[64];
  std::snprintf(buf, sizeof buf, "%04lld-%02u-%02uT%02d:%02d:%02d", static_cast<long long>(c.year), c.month, c.day,
                static_cast<int>(secs / 3600), static_cast<int>(secs / 60 % 60), static_cast<int>(secs % 60));
  std::string out = buf;
  if (t.nanos != 0) {
    std::snprintf(buf, sizeof buf, ".%09d", t.nanos);
    std::string frac = buf;
    while (frac.back() == '0') frac.pop_back();
    out += frac;
  }
  if (t.offsetSeconds == 0) return out + "Z";
  const int off = t.offsetSeconds < 0 ? -t.offsetSeconds : t.offsetSeconds;
  std::snprintf(buf, sizeof buf, "%c%02d:%02d", t.offsetSeconds < 0 ? '-' : '+', off / 3600, off / 60 % 60);
  return out + buf;
}

Result<Time> ParseRFC3339(std::string_view s) {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  // The first Digits call checks its own bounds; the length test then guards the fixed indices,
  // and it requires more than 19 characters because an offset must follow.
  const bool shape = Digits(s, 0, 4, year) && s.size() > 19 && s[4] == '-' && Digits(s, 5, 2, month) &&
                     s[7] == '-' && Digits(s, 8, 2, day) && s[10] == 'T' && Digits(s, 11, 2, hour) &&
                     s[13] == ':' && Digits(s, 14, 2, minute) && s[16] == ':' && Digits(s, 17, 2, second);
  if (!shape || month < 1 || month > 12 || day < 1 || static_cast<unsigned>(day) > DaysIn(year, month) ||
      hour > 23 || minute > 59 || second > 59) {
    return Fail(BadTime(s));
  }
  Time t;
  std::size_t pos = 19;
  if (!Fraction(s, pos, t.nanos) || !Offset(s, pos, t.offsetSeconds)) return Fail(BadTime(s));
  const std::int64_t days = DaysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day));
  // Subtracts the offset to reach UTC: 12:00:00+02:00 stores the seconds of 10:00:00 UTC.
  t.unixSeconds = days * 86400 + hour * 3600 + minute * 60 + second - t.offsetSeconds;
  return t;
}

}  // namespace monitoring::sdk::configuration
