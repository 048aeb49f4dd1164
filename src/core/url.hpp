#pragma once
// URL text handling of the service core: a lenient parse into parts and the
// reading of a query string (the escaping itself is text/url_escape.hpp).

#include <string>
#include <string_view>

#include "base/error.hpp"
#include "text/url_escape.hpp"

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

using QueryValues = text::QueryValues;
// Pairs split at "&" and "=", names and values unescaped leniently (a bad
// escape stays as written); empty pairs are skipped.
QueryValues ParseQuery(std::string_view rawQuery);

}  // namespace monitoring::core
