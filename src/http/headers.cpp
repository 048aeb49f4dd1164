// Header map helpers: canonical names and case-insensitive lookups.
#include <algorithm>
#include <cctype>

#include "http/http.hpp"
#include "text/ascii.hpp"

namespace monitoring::http {
namespace {

bool IsTokenChar(unsigned char c) {
  if (std::isalnum(c)) return true;
  switch (c) {
    case '!': case '#': case '$': case '%': case '&': case '\'': case '*': case '+':
    case '-': case '.': case '^': case '_': case '`': case '|': case '~':
      return true;
    default:
      return false;
  }
}

const std::vector<std::string>* Find(const HeaderMap& headers, std::string_view name) {
  auto exact = headers.find(std::string(name));
  if (exact != headers.end()) return &exact->second;
  for (const auto& [key, values] : headers) {
    if (text::EqualFoldAscii(key, name)) return &values;
  }
  return nullptr;
}

}  // namespace

std::string CanonicalHeaderKey(std::string_view name) {
  // A name with a byte outside the token alphabet is left as it is, so that a
  // malformed name is never silently turned into a different valid one.
  if (!std::all_of(name.begin(), name.end(), [](unsigned char c) { return IsTokenChar(c); })) {
    return std::string(name);
  }
  std::string out(name);
  bool upper = true;
  for (char& c : out) {
    c = upper ? text::ToUpperAscii(c) : text::ToLowerAscii(c);
    upper = c == '-';
  }
  return out;
}

std::string HeaderGet(const HeaderMap& headers, std::string_view name) {
  const auto* values = Find(headers, name);
  return values && !values->empty() ? values->front() : std::string();
}

std::vector<std::string> HeaderValues(const HeaderMap& headers, std::string_view name) {
  const auto* values = Find(headers, name);
  return values ? *values : std::vector<std::string>{};
}

void HeaderSet(HeaderMap& headers, std::string_view name, std::string value) {
  headers[std::string(name)] = {std::move(value)};
}

void HeaderAdd(HeaderMap& headers, std::string_view name, std::string value) {
  headers[std::string(name)].push_back(std::move(value));
}

}  // namespace monitoring::http
