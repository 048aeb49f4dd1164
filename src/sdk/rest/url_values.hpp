#pragma once
// Form and query values: key to its values in order, encoded with the keys in
// ascending byte order the way browsers encode forms ("a b" -> "a+b").

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.hpp"

namespace monitoring::sdk::rest {

using Values = std::map<std::string, std::vector<std::string>>;

// Percent-encodes everything but letters, digits and "-_.~"; blank -> "+".
std::string QueryEscape(std::string_view s);
// "k1=v1&k1=v2&k2=v3", keys sorted, each key's values in order.
std::string EncodeValues(const Values& values);
// Parses "a=1&b=2"; pairs with a bad escape or a ";" are dropped.
Values ParseQuery(std::string_view query);

// Appends every query value to the query of rawUrl and re-encodes the whole
// query. Fails on a URL that cannot be parsed.
Result<std::string> MergeQuery(const std::string& rawUrl, const Values& extra);

}  // namespace monitoring::sdk::rest
