// The date-time layouts, tried in this order (the first that matches wins):
//  1-2   date T time .ffffff  zone Z|+hh:mm, then Z|+hhmm
//  3-4   date T time .fff     zone Z|+hh:mm, then Z|+hhmm
//  5     date T time          zone Z|+hh:mm
//  6     date T time .f{0,9}  zone Z|+hh:mm
//  7     date T time          no zone
//  8     date T hh:mm         literal Z
//  9     date T hh:mm         no zone
//  10    date T time .fff     zone Z|+hh
//  11-13 date T time          zone Z|+hh:mm, Z|+hhmm, Z|+hh
//  14-16 date T hh:mm         zone Z|+hh:mm, Z|+hhmm, Z|+hh
//  17    date space time      no zone
// A layout with whole seconds also takes a fraction of any length after them.
#include "core/date_time.hpp"

#include <cstdio>
#include <optional>

namespace monitoring::core {
namespace {

using namespace std::chrono;

enum class Fraction { WholeSeconds, Exactly6, Exactly3, UpTo9, NoSeconds };
enum class Zone { None, ColonOffset, PlainOffset, HoursOffset, LiteralZ };

struct Layout {
  char separator;
  Fraction fraction;
  Zone zone;
};

constexpr Layout kLayouts[] = {
    {'T', Fraction::Exactly6, Zone::ColonOffset},     {'T', Fraction::Exactly6, Zone::PlainOffset},
    {'T', Fraction::Exactly3, Zone::ColonOffset},     {'T', Fraction::Exactly3, Zone::PlainOffset},
    {'T', Fraction::WholeSeconds, Zone::ColonOffset}, {'T', Fraction::UpTo9, Zone::ColonOffset},
    {'T', Fraction::WholeSeconds, Zone::None},        {'T', Fraction::NoSeconds, Zone::LiteralZ},
    {'T', Fraction::NoSeconds, Zone::None},           {'T', Fraction::Exactly3, Zone::HoursOffset},
    {'T', Fraction::WholeSeconds, Zone::ColonOffset}, {'T', Fraction::WholeSeconds, Zone::PlainOffset},
    {'T', Fraction::WholeSeconds, Zone::HoursOffset}, {'T', Fraction::NoSeconds, Zone::ColonOffset},
    {'T', Fraction::NoSeconds, Zone::PlainOffset},    {'T', Fraction::NoSeconds, Zone::HoursOffset},
    {' ', Fraction::WholeSeconds, Zone::None},
};

// A cursor over the text; every reader fails by returning false.
struct Reader {
  std::string_view s;
  size_t at = 0;

  bool Digits(int count, int& out) {
    if (at + count > s.size()) return false;
    out = 0;
    for (int i = 0; i < count; ++i) {
      char c = s[at + i];
      if (c < '0' || c > '9') return false;
      out = out * 10 + (c - '0');
    }
    at += count;
    return true;
  }
  bool Char(char c) {
    if (at >= s.size() || s[at] != c) return false;
    ++at;
    return true;
  }
  bool Peek(char c) const { return at < s.size() && s[at] == c; }
  bool Done() const { return at == s.size(); }
  // "." followed by digits; count of digits read into digits, value in ns.
  bool FractionDigits(int& digits, long long& nanos) {
    if (!Char('.') && !Char(',')) return false;
    digits = 0;
    nanos = 0;
    while (at < s.size() && s[at] >= '0' && s[at] <= '9') {
      if (digits < 9) nanos = nanos * 10 + (s[at] - '0');
      ++digits;
      ++at;
    }
    for (int i = digits; i < 9; ++i) nanos *= 10;
    return digits > 0;
  }
};

bool ReadFraction(Reader& r, Fraction fraction, long long& nanos) {
  int digits = 0;
  switch (fraction) {
    case Fraction::NoSeconds:
      return true;
    case Fraction::Exactly6:
    case Fraction::Exactly3:
      return r.FractionDigits(digits, nanos) && digits == (fraction == Fraction::Exactly6 ? 6 : 3);
    case Fraction::UpTo9:
      if (!r.Peek('.')) return true;
      return r.FractionDigits(digits, nanos) && digits <= 9;
    case Fraction::WholeSeconds:
      if (r.Peek('.') || r.Peek(',')) return r.FractionDigits(digits, nanos);
      return true;
  }
  return false;
}

bool ReadZone(Reader& r, Zone zone, int& offsetSeconds) {
  offsetSeconds = 0;
  if (zone == Zone::None) return true;
  if (r.Char('Z')) return true;
  if (zone == Zone::LiteralZ) return false;
  int sign = r.Char('+') ? 1 : (r.Char('-') ? -1 : 0);
  int hours = 0, minutes = 0;
  if (sign == 0 || !r.Digits(2, hours)) return false;
  if (zone == Zone::ColonOffset && !(r.Char(':') && r.Digits(2, minutes))) return false;
  if (zone == Zone::PlainOffset && !r.Digits(2, minutes)) return false;
  if (hours > 24 || minutes > 59) return false;
  offsetSeconds = sign * (hours * 3600 + minutes * 60);
  return true;
}

std::optional<sys_time<nanoseconds>> TryLayout(std::string_view text, const Layout& layout) {
  Reader r{text};
  int year, month, day, hour, minute, second = 0;
  if (!(r.Digits(4, year) && r.Char('-') && r.Digits(2, month) && r.Char('-') && r.Digits(2, day) &&
        r.Char(layout.separator) && r.Digits(2, hour) && r.Char(':') && r.Digits(2, minute))) {
    return std::nullopt;
  }
  if (layout.fraction != Fraction::NoSeconds && !(r.Char(':') && r.Digits(2, second))) return std::nullopt;
  long long nanos = 0;
  int offset = 0;
  if (!ReadFraction(r, layout.fraction, nanos) || !ReadZone(r, layout.zone, offset) || !r.Done()) {
    return std::nullopt;
  }
  year_month_day date{std::chrono::year(year), std::chrono::month(static_cast<unsigned>(month)),
                      std::chrono::day(static_cast<unsigned>(day))};
  if (!date.ok() || hour > 23 || minute > 59 || second > 59) return std::nullopt;
  return sys_days(date) + hours(hour) + minutes(minute) + seconds(second) + nanoseconds(nanos) - seconds(offset);
}

}  // namespace

Result<DateTime> ParseDateTime(std::string_view text) {
  if (text.empty()) return DateTime{};
  for (const auto& layout : kLayouts) {
    if (auto instant = TryLayout(text, layout)) return DateTime{*instant};
  }
  return Fail("parsing time \"" + std::string(text) + "\": no accepted date-time layout matches", ErrorKind::Decode);
}

}  // namespace monitoring::core
