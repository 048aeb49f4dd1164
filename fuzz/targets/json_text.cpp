// The JSON text writer on arbitrary JSON, read by the program's own JSON
// reader: whatever it writes, in every form (compact or indented, HTML
// escaping on or off, DEL and C1 escaping on or off, sorted or ordered maps,
// numbers kept as their source text or not), is valid UTF-8 and reads back to
// the value it was given.
// Strings of arbitrary bytes are written too: those must come out as valid
// UTF-8 JSON strings that read back to the same text when it was valid UTF-8
// to begin with.

#include <cmath>
#include <cstdint>
#include <type_traits>

#include <nlohmann/json.hpp>

#include "support/fuzz_support.hpp"
#include "text/json_parse.hpp"
#include "text/json_text.hpp"

namespace {

using monitoring::fuzz::Check;
using monitoring::text::JsonTextOptions;
using monitoring::text::ToJSONText;

// The writer spells infinities and NaN as null, as a value cannot round-trip
// through JSON text; such documents are left out of the equality check.
template <class Json>
bool AllFinite(const Json& value) {
  if (value.is_number_float()) return std::isfinite(value.template get<double>());
  if (value.is_structured()) {
    for (const auto& element : value) {
      if (!AllFinite(element)) return false;
    }
  }
  return true;
}

// DEL, or a C1 control (U+0080 to U+009F, written C2 80 to C2 9F in UTF-8).
bool HasDELOrC1(std::string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c == 0x7F) return true;
    if (c == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) <= 0x9F) return true;
  }
  return false;
}

// A bidirectional embedding, override or isolate: U+202A to U+202E (E2 80 AA
// to E2 80 AE) or U+2066 to U+2069 (E2 81 A6 to E2 81 A9).
bool HasBidiControl(std::string_view text) {
  for (std::size_t i = 0; i + 2 < text.size(); ++i) {
    if (static_cast<unsigned char>(text[i]) != 0xE2) continue;
    const auto b = static_cast<unsigned char>(text[i + 1]);
    const auto c = static_cast<unsigned char>(text[i + 2]);
    if ((b == 0x80 && c >= 0xAA && c <= 0xAE) || (b == 0x81 && c >= 0xA6 && c <= 0xA9)) return true;
  }
  return false;
}

template <class Json>
Json ReadBack(const std::string& text, bool keepNumberText) {
  const monitoring::text::JsonParseOptions options{.keepNumberText = keepNumberText};
  if constexpr (std::is_same_v<Json, nlohmann::ordered_json>) {
    auto back = monitoring::text::ParseOrderedJSON(text, options);
    Check(back.has_value(), "written JSON parses back", text);
    return *back;
  } else {
    auto back = monitoring::text::ParseJSON(text, options);
    Check(back.has_value(), "written JSON parses back", text);
    return *back;
  }
}

template <class Json>
void CheckRoundTrip(const Json& value, bool keepNumberText) {
  const bool comparable = AllFinite(value);
  for (const bool indent : {false, true}) {
    for (const bool escapeHTML : {true, false}) {
      // DEL and C1 escaped together with HTML or on their own: both pairs are
      // written somewhere. The bidirectional controls go with them, as in the
      // outputs meant for a terminal.
      const bool escapeDELAndC1 = indent != escapeHTML;
      const JsonTextOptions options{.indent = indent,
                                    .escapeHTML = escapeHTML,
                                    .trailingNewline = indent,
                                    .escapeDELAndC1 = escapeDELAndC1,
                                    .escapeBidi = escapeDELAndC1};
      std::string text;
      monitoring::fuzz::NoThrow("ToJSONText", [&] { text = ToJSONText(value, options); });
      Check(monitoring::fuzz::IsValidUTF8(text), "written JSON is valid UTF-8", text);
      if (escapeHTML) {
        Check(text.find_first_of("<>&") == std::string::npos, "no raw <, > or & with HTML escaping", text);
      }
      if (escapeDELAndC1) Check(!HasDELOrC1(text), "no raw DEL or C1 control with their escaping", text);
      if (escapeDELAndC1) Check(!HasBidiControl(text), "no raw bidirectional control with their escaping", text);
      const Json back = ReadBack<Json>(text, keepNumberText);
      if (comparable) Check(back == value, "written JSON reads back to the same value", text);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto input = monitoring::fuzz::AsText(data, size);

  for (const bool keepNumberText : {false, true}) {
    const monitoring::text::JsonParseOptions options{.keepNumberText = keepNumberText};
    auto sorted = monitoring::text::ParseJSON(input, options);
    if (sorted) CheckRoundTrip(*sorted, keepNumberText);
    auto ordered = monitoring::text::ParseOrderedJSON(input, options);
    if (ordered) CheckRoundTrip(*ordered, keepNumberText);
  }

  // The raw bytes as one string value.
  const nlohmann::json text = std::string(input);
  std::string written;
  monitoring::fuzz::NoThrow("ToJSONText", [&] { written = ToJSONText(text); });
  Check(monitoring::fuzz::IsValidUTF8(written), "written string is valid UTF-8", written);
  const auto back = ReadBack<nlohmann::json>(written, false);
  Check(back.is_string(), "written string parses back as a string", written);
  if (monitoring::fuzz::IsValidUTF8(input)) Check(back == text, "valid UTF-8 text reads back unchanged", written);
  return 0;
}
