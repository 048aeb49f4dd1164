#include "core/secrets.hpp"

#include <algorithm>

#include "base/held_secrets.hpp"
#include "text/ascii.hpp"
#include "text/json_parse.hpp"
#include "text/url_escape.hpp"

namespace monitoring::core {
namespace {

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

size_t skipSpace(std::string_view text, size_t i) {
  while (i < text.size() && isSpace(text[i])) ++i;
  return i;
}

// The end of the JSON string that starts with the quote at `start`: the index
// after its closing quote, or text.size() when it is not closed.
size_t stringEnd(std::string_view text, size_t start) {
  for (size_t i = start + 1; i < text.size(); ++i) {
    if (text[i] == '\\') {
      ++i;
    } else if (text[i] == '"') {
      return i + 1;
    }
  }
  return text.size();
}

// The end of a bare JSON value (number, true, false, null).
size_t bareEnd(std::string_view text, size_t start) {
  size_t i = start;
  while (i < text.size() && !isSpace(text[i]) && text[i] != ',' && text[i] != '}' && text[i] != ']') ++i;
  return i;
}

// What the JSON string literal `literal` (quotes included) stands for: a key
// may spell itself with escapes ("refresh_\u0074oken") and must be judged by
// the name a JSON reader sees. A literal that does not decode (a cut body)
// is taken as written.
std::string decodedString(std::string_view literal) {
  if (literal.find('\\') == std::string_view::npos || literal.size() < 2 || literal.back() != '"') {
    return std::string(literal.substr(1, literal.size() >= 2 ? literal.size() - 2 : 0));
  }
  auto parsed = text::ParseJSON(literal);
  if (!parsed || !parsed->is_string()) return std::string(literal.substr(1, literal.size() - 2));
  return parsed->get<std::string>();
}

// Whether a string value that spells itself with escapes stands for text
// that holds a secret of this run: the escapes would hide it from a search
// for the exact value.
bool escapedHeldSecret(std::string_view literal) {
  return literal.find('\\') != std::string_view::npos && ContainsHeldSecret(decodedString(literal));
}

// Masks the value of every secret field in "name=value" pairs joined by "&".
std::string maskPairs(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find('&', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view pair = text.substr(start, end - start);
    size_t eq = pair.find('=');
    if (eq != std::string_view::npos && IsSecretName(text::QueryUnescape(pair.substr(0, eq)))) {
      out.append(pair.substr(0, eq + 1)).append(kMaskedValue);
    } else {
      out.append(pair);
    }
    if (end == text.size()) break;
    out.push_back('&');
    start = end + 1;
  }
  return out;
}

}  // namespace

bool IsSecretName(std::string_view name) {
  const std::string key = text::ToLowerAscii(name);
  return key == "apikey" || key == "api_key" || key == "passcode" || key == "password" || key.ends_with("token") ||
         key.ends_with("secret");
}

bool IsSecretHeader(std::string_view name) {
  const std::string key = text::ToLowerAscii(name);
  return key == "authorization" || key == "proxy-authorization" || key == "cookie" || key == "set-cookie" ||
         key.ends_with("-token") || key.ends_with("-api-key") || key.ends_with("-apikey") || IsSecretName(key);
}

std::string MaskAuthorizationValue(std::string_view value) {
  const size_t space = value.find(' ');
  if (space == std::string_view::npos || space == 0) return kMaskedValue;
  return std::string(value.substr(0, space + 1)) + kMaskedValue;
}

std::string MaskHeaderValue(std::string_view name, std::string_view value) {
  if (text::EqualFoldAscii(name, "authorization") || text::EqualFoldAscii(name, "proxy-authorization")) {
    return MaskAuthorizationValue(value);
  }
  if (IsSecretHeader(name)) return kMaskedValue;
  return MaskTokens(value);
}

std::string MaskBodySecrets(std::string_view contentType, std::string_view body) {
  constexpr std::string_view form = "application/x-www-form-urlencoded";
  const bool isForm = contentType.size() >= form.size() && text::EqualFoldAscii(contentType.substr(0, form.size()), form);
  return MaskSecrets(isForm ? MaskFormSecrets(body) : MaskJSONSecrets(body));
}

std::string MaskJSONSecrets(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    if (text[i] != '"') {
      out.push_back(text[i++]);
      continue;
    }
    const size_t keyEnd = stringEnd(text, i);
    const std::string_view literal = text.substr(i, keyEnd - i);
    i = keyEnd;
    const size_t colon = skipSpace(text, i);
    if (colon >= text.size() || text[colon] != ':') {
      // A value, not a key: masked whole when its escapes hide a held secret.
      if (escapedHeldSecret(literal)) {
        out.append("\"").append(kMaskedValue).append("\"");
      } else {
        out.append(literal);
      }
      continue;
    }
    out.append(literal);
    if (!IsSecretName(decodedString(literal))) continue;
    const size_t value = skipSpace(text, colon + 1);
    out.append(text.substr(i, value - i));
    if (value >= text.size()) break;
    if (text[value] == '"') {
      out.append("\"").append(kMaskedValue).append("\"");
      i = stringEnd(text, value);
    } else if (text[value] == '{' || text[value] == '[') {
      i = value;  // a structure: its own keys are looked at as the scan goes on
    } else {
      out.append(kMaskedValue);
      i = bareEnd(text, value);
    }
  }
  return out;
}

std::string MaskFormSecrets(std::string_view text) { return maskPairs(text); }

std::string MaskURL(std::string_view url) {
  std::string out(url);
  // user:password@ in the authority
  if (size_t scheme = out.find("://"); scheme != std::string::npos) {
    const size_t authority = scheme + 3;
    const size_t authorityEnd = std::min(out.find_first_of("/?#", authority), out.size());
    const size_t at = out.rfind('@', authorityEnd);
    if (at != std::string::npos && at >= authority) {
      const size_t colon = out.find(':', authority);
      if (colon != std::string::npos && colon < at) out.replace(colon + 1, at - colon - 1, kMaskedValue);
    }
  }
  if (size_t query = out.find('?'); query != std::string::npos) {
    const size_t fragment = std::min(out.find('#', query), out.size());
    std::string masked = maskPairs(std::string_view(out).substr(query + 1, fragment - query - 1));
    out.replace(query + 1, fragment - query - 1, masked);
  }
  return MaskTokens(out);
}

}  // namespace monitoring::core
