#pragma once
// URL text handling of the service core: a lenient parse into parts, the
// escaping of one path segment and of form-encoded query strings.

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.hpp"

namespace monitoring::core {

struct ParsedURL {
  std::string prefix;    // scheme and authority, "https://host:port"; may be empty
  std::string path;      // escaped as given
  std::string rawQuery;  // without "?"
  std::string fragment;  // without "#"

  std::string String() const;
};

// Fails (reason text only) on control characters, malformed percent escapes
// and a missing scheme before a colon in the first path segment.
Result<ParsedURL> ParseURL(std::string_view text);

// Escapes a value to sit inside one path segment: "/" and reserved characters
// are percent-encoded.
std::string PathEscape(std::string_view value);
// Form escaping: a space becomes "+".
std::string QueryEscape(std::string_view value);
std::string QueryUnescape(std::string_view value);

using QueryValues = std::map<std::string, std::vector<std::string>>;
QueryValues ParseQuery(std::string_view rawQuery);
// Keys in ascending byte order, names and values form-escaped, joined by "&".
std::string EncodeQuery(const QueryValues& values);

}  // namespace monitoring::core
