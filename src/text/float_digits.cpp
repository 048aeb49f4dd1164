/*
 * Produces the shortest round-trip digits of a double, then lays them out in Go's fixed, exponent
 * or %v style.
 */
#include "text/float_digits.hpp"

#include <charconv>
#include <cmath>
#include <cstdlib>

namespace monitoring::text {

FloatDigits ShortestDigits(double value) {
  FloatDigits out;
  out.negative = std::signbit(value);
  char buf[64];
  // Shortest round-trip in scientific form: "d.ddde+XX".
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, std::fabs(value), std::chars_format::scientific);
  // If conversion fails, the text is empty and the value is reported as the single digit "0".
  std::string_view text(buf, ec == std::errc() ? end - buf : 0);
  const auto e = text.find('e');
  if (e == std::string_view::npos) {
    out.digits.push_back('0');
    return out;
  }
  for (char c : text.substr(0, e))
    if (c != '.') out.digits.push_back(c);
  // atoi accepts the sign, so "-05" gives -5.
  out.exponent = std::atoi(std::string(text.substr(e + 1)).c_str());
  return out;
}

std::string LayoutFixed(const FloatDigits& d) {
  std::string out;
  if (d.negative) out.push_back('-');
  const int n = static_cast<int>(d.digits.size());
  if (d.exponent < 0) {
    out += "0.";
    // For example, digits "15" with exponent -3 give "0.0015".
    out.append(static_cast<std::size_t>(-d.exponent - 1), '0');
    out += d.digits;
  } else if (d.exponent + 1 >= n) {
    out += d.digits;
    out.append(static_cast<std::size_t>(d.exponent + 1 - n), '0');
  } else {
    // For example, digits "12345" with exponent 1 give "12.345".
    out += d.digits.substr(0, d.exponent + 1);
    out += '.';
    out += d.digits.substr(d.exponent + 1);
  }
  return out;
}

std::string LayoutExponent(const FloatDigits& d) {
  std::string out;
  if (d.negative) out.push_back('-');
  out += d.digits[0];
  if (d.digits.size() > 1) {
    out += '.';
    out += d.digits.substr(1);
  }
  out += d.exponent < 0 ? "e-" : "e+";
  const int magnitude = std::abs(d.exponent);
  // Pads the exponent to two digits, so one million prints as "1e+06".
  if (magnitude < 10) out += '0';
  out += std::to_string(magnitude);
  return out;
}

std::string FormatGoFloat(double value) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value > 0 ? "+Inf" : "-Inf";
  const FloatDigits d = ShortestDigits(value);
  // Zero is excluded so it always prints as "0".
  if (d.digits != "0" && (d.exponent < -4 || d.exponent >= 6)) return LayoutExponent(d);
  return LayoutFixed(d);
}

}  // namespace monitoring::text
