#pragma once
// The one writer of JSON text in the program. It produces exactly what a
// Go-style encoder writes: "<", ">", "&", U+2028 and U+2029 escaped unless
// asked otherwise, records in field order (ordered_json keeps insertion order),
// maps with keys in ascending byte order (json sorts them), integers as
// integers, doubles in the shortest form that reads back (plain decimal for
// exponents from -6 to 20, "1e+21" / "1e-7" outside, as Go's encoder
// shortens a two-digit negative exponent), invalid UTF-8 bytes
// written as the escape \ufffd.

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace monitoring::text {

struct JsonTextOptions {
  bool indent = false;           // two blanks per level, Go's MarshalIndent("", "  ")
  bool escapeHTML = true;        // write "<", ">", "&" as \u003c, \u003e, \u0026
  bool trailingNewline = false;  // Go's Encoder.Encode adds one
  // Also write DEL and the C1 controls as \u escapes. JSON allows them raw,
  // but output meant for a terminal must not carry a raw C1 (CSI, OSC) or DEL.
  bool escapeDELAndC1 = false;
  // Also write the bidirectional embeddings, overrides and isolates (U+202A
  // to U+202E, U+2066 to U+2069) as \u escapes: the same strings to a JSON
  // reader, but a terminal showing the output cannot be made to reorder it.
  bool escapeBidi = false;
};

std::string ToJSONText(const nlohmann::ordered_json& value, const JsonTextOptions& options = {});
std::string ToJSONText(const nlohmann::json& value, const JsonTextOptions& options = {});

// One JSON string literal (quotes included) as the writer writes it under
// these options; for writers that produce JSON text piece by piece.
void AppendJSONString(std::string& out, std::string_view text, const JsonTextOptions& options);
// Whether AppendJSONString writes the text between its quotes as it is.
bool IsPlainJSONString(std::string_view text, const JsonTextOptions& options);

// Shortest text of a double as Go's encoding/json writes it.
std::string FormatJSONNumber(double value);

}  // namespace monitoring::text
