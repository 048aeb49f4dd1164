#pragma once
// Percent-escaping of URL pieces, shared by the service core and the REST
// client of the token services: a value in one path segment, form-encoded
// query and body values, and query strings built from a map of values.
// Escapes use upper-case hex digits; only ASCII letters, digits and "-_.~"
// (and, in a path segment, "$&+:=@") stay as they are.

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace monitoring::text {

// Key to its values in order.
using QueryValues = std::map<std::string, std::vector<std::string>>;

// Escapes a value to sit inside one path segment: "/" and the other reserved
// characters are percent-encoded, a blank becomes "%20".
std::string PathEscape(std::string_view value);
// Form escaping: a blank becomes "+".
std::string QueryEscape(std::string_view value);

// "+" becomes a blank and "%XX" its byte. The lenient form keeps a "%" that
// does not start a valid escape as it is; the strict form refuses the text.
std::string QueryUnescape(std::string_view value);
std::optional<std::string> QueryUnescapeStrict(std::string_view value);

// "k1=v1&k1=v2&k2=v3": keys in ascending byte order, each key's values in
// order, names and values form-escaped.
std::string EncodeQuery(const QueryValues& values);

// The value of a hex digit of either case, or -1.
int HexDigitValue(char c);

}  // namespace monitoring::text
