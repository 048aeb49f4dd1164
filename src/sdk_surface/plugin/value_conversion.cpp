#include "sdk_surface/plugin/value_conversion.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>

#include "text/ascii.hpp"

namespace monitoring::sdk::plugin {
namespace {

int digitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'z') return c - 'a' + 10;
  if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
  return 99;
}

// Digits of one base with single underscores between them (and, when a base
// prefix was given, right after it).
std::optional<std::int64_t> parseDigits(std::string_view s, int base, bool underscoreFirstOk) {
  if (s.empty()) return std::nullopt;
  std::int64_t value = 0;
  bool sawDigit = false;
  char previous = underscoreFirstOk ? '0' : '_';
  for (char c : s) {
    if (c == '_') {
      if (previous == '_') return std::nullopt;
      previous = c;
      continue;
    }
    int d = digitValue(c);
    if (d >= base) return std::nullopt;
    if (value > (std::numeric_limits<std::int64_t>::max() - d) / base) return std::nullopt;
    value = value * base + d;
    sawDigit = true;
    previous = c;
  }
  if (!sawDigit || previous == '_') return std::nullopt;
  return value;
}

std::optional<std::int64_t> parseIntLiteral(std::string_view s) {
  bool negative = false;
  if (!s.empty() && (s[0] == '+' || s[0] == '-')) {
    negative = s[0] == '-';
    s.remove_prefix(1);
  }
  std::optional<std::int64_t> magnitude;
  auto prefixed = [&](char lower) { return s.size() >= 2 && s[0] == '0' && (s[1] | 0x20) == lower; };
  if (prefixed('x')) {
    magnitude = parseDigits(s.substr(2), 16, true);
  } else if (prefixed('o')) {
    magnitude = parseDigits(s.substr(2), 8, true);
  } else if (prefixed('b')) {
    magnitude = parseDigits(s.substr(2), 2, true);
  } else if (s.size() >= 2 && s[0] == '0') {
    magnitude = parseDigits(s.substr(1), 8, true);
  } else {
    magnitude = parseDigits(s, 10, false);
  }
  if (!magnitude) return std::nullopt;
  return negative ? -*magnitude : *magnitude;
}

bool fitsInt(double d) {
  return d >= static_cast<double>(std::numeric_limits<int>::min()) &&
         d <= static_cast<double>(std::numeric_limits<int>::max());
}

// from_chars answers "out of range" for a decimal that rounds to zero or to
// infinity. Go reads the first as that zero (a value rounding to a subnormal
// reads as it), and only the second fails. Which of the two it is shows in
// the decimal magnitude: where the first non-zero digit stands, plus the
// exponent. `body` is what from_chars read whole: digits with at most one
// point, then "e", an optional sign and digits.
bool roundsToZero(std::string_view body) {
  const std::size_t e = body.find('e');
  const std::string_view mantissa = body.substr(0, e);
  long long exponent = 0;
  if (e != std::string_view::npos) {
    std::string_view digits = body.substr(e + 1);
    const bool negative = !digits.empty() && digits[0] == '-';
    if (!digits.empty() && (digits[0] == '-' || digits[0] == '+')) digits.remove_prefix(1);
    for (char c : digits) exponent = std::min(exponent * 10 + (c - '0'), 1'000'000'000'000LL);
    if (negative) exponent = -exponent;
  }
  const std::size_t point = std::min(mantissa.find('.'), mantissa.size());
  const std::size_t first = mantissa.find_first_not_of("0.");
  if (first == std::string_view::npos) return true;
  // The value is 0.d... times ten to the power of `magnitude`.
  const long long magnitude = first < point ? static_cast<long long>(point - first)
                                            : -static_cast<long long>(first - point - 1);
  return magnitude + exponent <= 0;
}

// Reads a number the way Go's strconv.ParseFloat does: one optional sign,
// then a decimal number with an optional exponent, or "inf"/"infinity" (with
// or without the sign) or "nan" (without), in any letter case. A second sign
// ("+-1") is not a number.
std::optional<double> parseFloatText(std::string_view s) {
  bool negative = false;
  bool signed_ = !s.empty() && (s[0] == '+' || s[0] == '-');
  if (signed_) {
    negative = s[0] == '-';
    s.remove_prefix(1);
  }
  const std::string body = text::ToLowerAscii(s);
  if (body == "inf" || body == "infinity") return negative ? -INFINITY : INFINITY;
  if (body == "nan") return signed_ ? std::nullopt : std::optional<double>(NAN);
  // from_chars would take a sign of its own, "inf" and "nan(...)": none of
  // them may follow here.
  if (body.empty() || !(std::isdigit(static_cast<unsigned char>(body[0])) || body[0] == '.')) return std::nullopt;
  double value = 0;
  auto [end, ec] = std::from_chars(body.data(), body.data() + body.size(), value);
  if (end != body.data() + body.size()) return std::nullopt;
  if (ec == std::errc::result_out_of_range) {
    if (!roundsToZero(body)) return std::nullopt;
    value = 0;
  } else if (ec != std::errc()) {
    return std::nullopt;
  }
  return negative ? -value : value;
}

}  // namespace

std::optional<std::string> ToString(const nlohmann::json& value) {
  if (value.is_string()) return value.get<std::string>();
  if (value.is_boolean()) return value.get<bool>() ? "true" : "false";
  if (value.is_number_integer()) return value.dump();
  if (value.is_number()) {
    char buffer[400];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value.get<double>(), std::chars_format::fixed);
    if (ec != std::errc()) return std::nullopt;
    return std::string(buffer, end);
  }
  return std::nullopt;
}

std::optional<bool> ToBool(const nlohmann::json& value) {
  if (value.is_boolean()) return value.get<bool>();
  if (!value.is_string()) return std::nullopt;
  const auto& s = value.get_ref<const std::string&>();
  if (s == "1" || s == "t" || s == "T" || s == "TRUE" || s == "true" || s == "True") return true;
  if (s == "0" || s == "f" || s == "F" || s == "FALSE" || s == "false" || s == "False") return false;
  return std::nullopt;
}

std::optional<int> ToInt(const nlohmann::json& value) {
  if (value.is_number()) {
    double truncated = std::trunc(value.get<double>());
    if (value.is_number_integer()) truncated = static_cast<double>(value.get<std::int64_t>());
    if (!fitsInt(truncated)) return std::nullopt;
    return static_cast<int>(truncated);
  }
  if (!value.is_string()) return std::nullopt;
  auto parsed = parseIntLiteral(value.get_ref<const std::string&>());
  if (!parsed || *parsed < std::numeric_limits<int>::min() || *parsed > std::numeric_limits<int>::max()) {
    return std::nullopt;
  }
  return static_cast<int>(*parsed);
}

std::optional<double> ToFloat(const nlohmann::json& value) {
  if (value.is_number()) return value.get<double>();
  if (value.is_string()) return parseFloatText(value.get_ref<const std::string&>());
  return std::nullopt;
}

std::string TypeName(const nlohmann::json& value) {
  switch (value.type()) {
    case nlohmann::json::value_t::string: return "string";
    case nlohmann::json::value_t::boolean: return "bool";
    case nlohmann::json::value_t::number_integer:
    case nlohmann::json::value_t::number_unsigned:
    case nlohmann::json::value_t::number_float: return "float64";
    case nlohmann::json::value_t::array: return "[]interface {}";
    case nlohmann::json::value_t::object: return "map[string]interface {}";
    default: return "<nil>";
  }
}

}  // namespace monitoring::sdk::plugin
