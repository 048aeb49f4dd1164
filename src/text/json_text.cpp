#include "text/json_text.hpp"

#include <cmath>
#include <cstring>

#include "text/byte_scan.hpp"
#include "text/float_digits.hpp"
#include "text/json_writer.hpp"
#include "text/utf8_decode.hpp"

namespace monitoring::text {
namespace {

constexpr char kHex[] = "0123456789abcdef";

void AppendUnicodeEscape(std::string& out, unsigned code) {
  out += "\\u";
  for (int shift = 12; shift >= 0; shift -= 4) out += kHex[(code >> shift) & 0xF];
}

void AppendAsciiEscape(std::string& out, unsigned char c) {
  switch (c) {
    case '"': out += "\\\""; return;
    case '\\': out += "\\\\"; return;
    case '\b': out += "\\b"; return;
    case '\f': out += "\\f"; return;
    case '\n': out += "\\n"; return;
    case '\r': out += "\\r"; return;
    case '\t': out += "\\t"; return;
    default: AppendUnicodeEscape(out, c);
  }
}

// The bytes the scan stops at under these options; every other byte goes
// out as it is.
unsigned StopsFor(const JsonTextOptions& options) {
  unsigned stops = kStopQuoteBackslash;
  if (options.escapeHTML) stops |= kStopHTML;
  if (options.escapeDELAndC1) stops |= kStopDEL;
  return stops;
}

void AppendString(std::string& out, std::string_view s, const JsonTextOptions& options) {
  const unsigned stops = StopsFor(options);
  std::size_t i = NextStopByte(s, 0, stops);
  // Most texts need nothing: they go out in one piece.
  if (i == s.size()) {
    const std::size_t size = out.size();
    const std::size_t total = size + s.size() + 2;
    // The room given to the filling may be more than asked for.
    out.resize_and_overwrite(total, [&](char* data, std::size_t) {
      data[size] = '"';
      std::memcpy(data + size + 1, s.data(), s.size());
      data[total - 1] = '"';
      return total;
    });
    return;
  }
  out += '"';
  out.append(s.data(), i);
  while (i < s.size()) {
    const auto c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {
      AppendAsciiEscape(out, c);
      ++i;
    } else {
      const DecodedRune r = DecodeRune(s.substr(i));
      if (!r.valid) {
        out += "\\ufffd";
      } else if (r.rune == 0x2028 || r.rune == 0x2029) {
        // Valid JSON, but these end a line in JavaScript source.
        AppendUnicodeEscape(out, r.rune);
      } else if (options.escapeDELAndC1 && r.rune >= 0x80 && r.rune <= 0x9F) {
        AppendUnicodeEscape(out, r.rune);
      } else if (options.escapeBidi &&
                 ((r.rune >= 0x202A && r.rune <= 0x202E) || (r.rune >= 0x2066 && r.rune <= 0x2069))) {
        AppendUnicodeEscape(out, r.rune);
      } else {
        out.append(s.substr(i, r.size));
      }
      i += r.size;
    }
    // The run of plain bytes up to the next one that needs a look.
    const std::size_t end = NextStopByte(s, i, stops);
    out.append(s.data() + i, end - i);
    i = end;
  }
  out += '"';
}

template <class Json>
std::string Write(const Json& value, const JsonTextOptions& options) {
  std::string out;
  JSONTextWriter writer(options);
  writer.KeepMemberOrder();
  writer.WriteTo(out);
  HandOverJSON(value, writer);
  if (options.trailingNewline) out += '\n';
  return out;
}

}  // namespace

std::string ToJSONText(const nlohmann::ordered_json& value, const JsonTextOptions& options) {
  return Write(value, options);
}

std::string ToJSONText(const nlohmann::json& value, const JsonTextOptions& options) {
  return Write(value, options);
}

void AppendJSONString(std::string& out, std::string_view text, const JsonTextOptions& options) {
  AppendString(out, text, options);
}

bool IsPlainJSONString(std::string_view text, const JsonTextOptions& options) {
  return NextStopByte(text, 0, StopsFor(options)) == text.size();
}

std::string FormatJSONNumber(double value) {
  // JSON has no text for these; null is what a reader can still take.
  if (!std::isfinite(value)) return "null";
  const FloatDigits d = ShortestDigits(value);
  if (d.digits == "0" || (d.exponent >= -6 && d.exponent < 21)) return LayoutFixed(d);
  std::string text = LayoutExponent(d);
  // Go's encoder shortens a two-digit negative exponent: 1e-07 becomes 1e-7.
  const std::size_t n = text.size();
  if (n >= 4 && text[n - 4] == 'e' && text[n - 3] == '-' && text[n - 2] == '0') text.erase(n - 2, 1);
  return text;
}

}  // namespace monitoring::text
