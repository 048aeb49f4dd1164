/*
 * Splits URL text into prefix, path, query and fragment without decoding any of them, and reads
 * query strings into lists of values per name. ParseURL cuts from the right: the fragment at the
 * first '#', then the query at the first '?' of what remains. Next come scheme and authority when
 * a colon comes before any slash. What is left is the path, checked only for well-formed percent
 * escapes. Each failure quotes the input after text::Visible.
 */
#include "core/url.hpp"

#include <cctype>

#include "text/visible.hpp"

namespace monitoring::core {
namespace {

// Every '%' needs two hex digits after it, so "%4" at the end or "%zz" fails. Skipping i by two
// keeps the digits of "%25" from being read as a new escape.
bool ValidEscapes(std::string_view s) {
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '%') continue;
    if (i + 2 >= s.size() || text::HexDigitValue(s[i + 1]) < 0 || text::HexDigitValue(s[i + 2]) < 0) return false;
    i += 2;
  }
  return true;
}

std::unexpected<Error> ParseFailure(std::string_view text, const std::string& reason) {
  // The URL is a setting from the environment or the host file: shown
  // visible, as any text from outside.
  return Fail("parse \"" + text::Visible(text) + "\": " + reason);
}

}  // namespace

std::string ParsedURL::String() const {
  std::string out = prefix + path;
  if (!rawQuery.empty()) out += "?" + rawQuery;
  if (!fragment.empty()) out += "#" + fragment;
  return out;
}

Result<ParsedURL> ParseURL(std::string_view text) {
  // The whole text is checked before splitting, so a control character fails even inside the query
  // or fragment.
  for (unsigned char c : text) {
    if (c < 0x20 || c == 0x7f) return ParseFailure(text, "net/url: invalid control character in URL");
  }
  ParsedURL url;
  std::string_view rest = text;
  if (auto hash = rest.find('#'); hash != std::string_view::npos) {
    url.fragment = std::string(rest.substr(hash + 1));
    rest = rest.substr(0, hash);
  }
  if (auto question = rest.find('?'); question != std::string_view::npos) {
    url.rawQuery = std::string(rest.substr(question + 1));
    rest = rest.substr(0, question);
  }
  auto colon = rest.find(':');
  auto slash = rest.find('/');
  // A colon at the very start, as in ":x", has no scheme before it.
  if (colon == 0) return ParseFailure(text, "missing protocol scheme");
  // A colon counts as a scheme end only before the first slash: in "a/b:c" the whole text stays
  // path.
  if (colon != std::string_view::npos && (slash == std::string_view::npos || colon < slash)) {
    auto scheme = rest.substr(0, colon);
    bool valid = std::isalpha(static_cast<unsigned char>(scheme[0]));
    for (unsigned char c : scheme) valid = valid && (std::isalnum(c) || c == '+' || c == '-' || c == '.');
    // A scheme must start with a letter and hold only letters, digits, '+', '-' and '.'; "1a:x"
    // fails here.
    if (!valid) return ParseFailure(text, "first path segment in URL cannot contain colon");
    size_t authorityEnd = colon + 1;
    if (rest.substr(colon + 1).starts_with("//")) {
      authorityEnd = rest.find('/', colon + 3);
      if (authorityEnd == std::string_view::npos) authorityEnd = rest.size();
    }
    url.prefix = std::string(rest.substr(0, authorityEnd));
    rest = rest.substr(authorityEnd);
  }
  if (!ValidEscapes(rest)) return ParseFailure(text, "invalid URL escape");
  url.path = std::string(rest);
  return url;
}

// "a=1&a=2&&b" gives a:["1","2"] and b:[""]. Repeated names keep their values in order, and a pair
// without '=' gets an empty value.
QueryValues ParseQuery(std::string_view rawQuery) {
  QueryValues values;
  while (!rawQuery.empty()) {
    auto amp = rawQuery.find('&');
    auto pair = rawQuery.substr(0, amp);
    rawQuery = amp == std::string_view::npos ? std::string_view() : rawQuery.substr(amp + 1);
    if (pair.empty()) continue;
    auto eq = pair.find('=');
    auto key = text::QueryUnescape(pair.substr(0, eq));
    auto value = eq == std::string_view::npos ? std::string() : text::QueryUnescape(pair.substr(eq + 1));
    values[key].push_back(std::move(value));
  }
  return values;
}

}  // namespace monitoring::core
