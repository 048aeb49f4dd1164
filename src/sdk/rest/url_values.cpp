#include "sdk/rest/url_values.hpp"

#include <optional>

#include "text/go_format.hpp"

namespace monitoring::sdk::rest {
namespace {

bool unreserved(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '_' || c == '.' || c == '~';
}

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::optional<std::string> queryUnescape(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '+') {
      out += ' ';
    } else if (s[i] == '%') {
      if (i + 2 >= s.size()) return std::nullopt;
      int hi = hexValue(s[i + 1]);
      int lo = hexValue(s[i + 2]);
      if (hi < 0 || lo < 0) return std::nullopt;
      out += static_cast<char>(hi * 16 + lo);
      i += 2;
    } else {
      out += s[i];
    }
  }
  return out;
}

Status checkURL(const std::string& rawUrl) {
  for (unsigned char c : rawUrl) {
    if (c < 0x20 || c == 0x7f) {
      return Fail(text::Format("parse %q: net/url: invalid control character in URL", rawUrl));
    }
  }
  if (!rawUrl.empty() && rawUrl.front() == ':') {
    return Fail(text::Format("parse %q: missing protocol scheme", rawUrl));
  }
  return {};
}

}  // namespace

std::string QueryEscape(std::string_view s) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(s.size());
  for (unsigned char c : s) {
    if (unreserved(c)) {
      out += static_cast<char>(c);
    } else if (c == ' ') {
      out += '+';
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

std::string EncodeValues(const Values& values) {
  std::string out;
  for (const auto& [key, list] : values) {
    std::string escapedKey = QueryEscape(key);
    for (const auto& value : list) {
      if (!out.empty()) out += '&';
      out += escapedKey;
      out += '=';
      out += QueryEscape(value);
    }
  }
  return out;
}

Values ParseQuery(std::string_view query) {
  Values values;
  while (!query.empty()) {
    std::size_t amp = query.find('&');
    std::string_view pair = query.substr(0, amp);
    query = amp == std::string_view::npos ? std::string_view() : query.substr(amp + 1);
    if (pair.empty() || pair.find(';') != std::string_view::npos) continue;
    std::size_t eq = pair.find('=');
    auto key = queryUnescape(pair.substr(0, eq));
    auto value = queryUnescape(eq == std::string_view::npos ? std::string_view() : pair.substr(eq + 1));
    if (!key || !value) continue;
    values[*key].push_back(std::move(*value));
  }
  return values;
}

Result<std::string> MergeQuery(const std::string& rawUrl, const Values& extra) {
  if (auto ok = checkURL(rawUrl); !ok) return Fail(ok.error());
  std::size_t hash = rawUrl.find('#');
  std::string fragment = hash == std::string::npos ? "" : rawUrl.substr(hash);
  std::string_view base(rawUrl.data(), hash == std::string::npos ? rawUrl.size() : hash);
  std::size_t question = base.find('?');
  std::string_view query = question == std::string_view::npos ? std::string_view() : base.substr(question + 1);
  Values merged = ParseQuery(query);
  for (const auto& [key, list] : extra) {
    auto& target = merged[key];
    target.insert(target.end(), list.begin(), list.end());
  }
  std::string out(base.substr(0, question));
  out += '?';
  out += EncodeValues(merged);
  out += fragment;
  return out;
}

}  // namespace monitoring::sdk::rest
