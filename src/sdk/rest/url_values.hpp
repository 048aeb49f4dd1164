#pragma once
// Form and query values of the REST client: key to its values in order,
// encoded with the keys in ascending byte order the way browsers encode forms
// ("a b" -> "a+b"); the escaping itself is text/url_escape.hpp.

#include <string>
#include <string_view>

#include "base/error.hpp"
#include "text/url_escape.hpp"

namespace monitoring::sdk::rest {

using Values = text::QueryValues;

// Parses "a=1&b=2"; pairs with a bad escape or a ";" are dropped.
Values ParseQuery(std::string_view query);

// Appends every query value to the query of rawUrl and re-encodes the whole
// query. Fails on a URL that cannot be parsed.
Result<std::string> MergeQuery(const std::string& rawUrl, const Values& extra);

}  // namespace monitoring::sdk::rest
