/*
 * Percent-escapes and unescapes bytes for URL path segments and form-style query values, and joins
 * a map of values into a query string. One private Escape loop serves both escapers. They differ
 * only in the predicate that says which bytes stay and in whether a blank becomes "+". One private
 * Unescape loop serves the lenient and strict decoders. Work is byte by byte, so a multibyte UTF-8
 * character becomes one %XX per byte.
 */
#include "text/url_escape.hpp"

namespace monitoring::text {
namespace {

constexpr char kHex[] = "0123456789ABCDEF";

bool Unreserved(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
         c == '.' || c == '~';
}

bool KeptInPathSegment(unsigned char c) {
  return Unreserved(c) || c == '$' || c == '&' || c == '+' || c == ':' || c == '=' || c == '@';
}

std::string Escape(std::string_view value, bool (*keep)(unsigned char), bool spaceAsPlus) {
  std::string out;
  out.reserve(value.size());
  for (unsigned char c : value) {
    if (keep(c)) {
      out += static_cast<char>(c);
    } else if (spaceAsPlus && c == ' ') {
      out += '+';
    } else {
      out += '%';
      // The high nibble comes first, then the low one: byte 0x2F ("/") gives "%2F".
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

// Unescapes value; a "%" without two hex digits after it is kept as it is
// (lenient) or ends the work with nothing (strict).
std::optional<std::string> Unescape(std::string_view value, bool strict) {
  std::string out;
  out.reserve(value.size());
  for (std::size_t i = 0; i < value.size(); ++i) {
    if (value[i] == '+') {
      out += ' ';
    } else if (value[i] == '%' && i + 2 < value.size() && HexDigitValue(value[i + 1]) >= 0 &&
               HexDigitValue(value[i + 2]) >= 0) {
      // For example, "%41" gives 4*16+1 = 65, which is 'A', and i then skips both digits.
      out += static_cast<char>(HexDigitValue(value[i + 1]) * 16 + HexDigitValue(value[i + 2]));
      i += 2;
    } else if (value[i] == '%' && strict) {
      return std::nullopt;
    } else {
      out += value[i];
    }
  }
  return out;
}

}  // namespace

int HexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string PathEscape(std::string_view value) { return Escape(value, &KeptInPathSegment, false); }
std::string QueryEscape(std::string_view value) { return Escape(value, &Unreserved, true); }

// Lenient Unescape has no path that returns nullopt, so the dereference always finds a value.
std::string QueryUnescape(std::string_view value) { return *Unescape(value, false); }
std::optional<std::string> QueryUnescapeStrict(std::string_view value) { return Unescape(value, true); }

std::string EncodeQuery(const QueryValues& values) {
  std::string out;
  for (const auto& [key, list] : values) {
    const std::string escapedKey = QueryEscape(key);
    for (const auto& value : list) {
      // The separator goes before every pair except the first, so an empty map, or keys whose
      // lists are all empty, gives an empty string.
      if (!out.empty()) out += '&';
      out += escapedKey;
      out += '=';
      out += QueryEscape(value);
    }
  }
  return out;
}

}  // namespace monitoring::text
