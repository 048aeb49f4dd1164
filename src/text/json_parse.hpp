#pragma once
// The one reader of JSON text in the program. Everything it reads comes from
// outside (files of the user, answers of services, the environment), so it is
// bounded and careful with what it repeats:
// - nesting deeper than a fixed limit is an error, so a hostile document can
//   never exhaust the stack of any code that walks the parsed value;
// - a syntax error names the line, the column and what the reader expected,
//   but never quotes the text it read (that text may be a token).

#include <cstddef>
#include <cstdint>
#include <string_view>

#include <nlohmann/json.hpp>

#include "base/error.hpp"

namespace monitoring::text {

// Deeper than any document the program reads, far shallower than what would
// strain the stack of a recursive walk over the parsed value.
inline constexpr std::size_t kMaxJSONDepth = 512;

// Binary subtype that marks a number kept as its source text (see
// keepNumberText); the JSON writer writes such a value's bytes as they are.
inline constexpr std::uint64_t kNumberTextSubtype = 0x6e;

struct JsonParseOptions {
  // Read one value and ignore whatever follows it, as a stream decoder's
  // first read does.
  bool firstValueOnly = false;
  // Numbers that are not integers of 64 bits (fractions, exponents, integers
  // beyond the 64-bit range) are kept as their source text instead of a
  // double, so that writing the value again gives every digit back.
  bool keepNumberText = false;
  std::size_t maxDepth = kMaxJSONDepth;
};

// Failures are Decode errors such as
// "parse error at line 3, column 7: syntax error while parsing object - unexpected end of input; expected '}'"
// or "nesting deeper than 512 levels at line 1, column 513".
Result<nlohmann::json> ParseJSON(std::string_view text, const JsonParseOptions& options = {});
// The same, keeping the order of object keys as written.
Result<nlohmann::ordered_json> ParseOrderedJSON(std::string_view text, const JsonParseOptions& options = {});

// Whether value is a number kept as its source text.
template <class Json>
bool IsNumberText(const Json& value) {
  return value.is_binary() && value.get_binary().has_subtype() && value.get_binary().subtype() == kNumberTextSubtype;
}

}  // namespace monitoring::text
