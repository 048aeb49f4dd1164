/*
 * Parses and merges query strings. ParseQuery splits on & into each key's values in order.
 * MergeQuery checks a URL, keeps its fragment, appends the extra values after the existing ones
 * and re-encodes the whole query.
 */
#include "sdk/rest/url_values.hpp"

#include "text/go_format.hpp"
#include "text/url_escape.hpp"

namespace monitoring::sdk::rest {
namespace {

Status checkURL(const std::string& rawUrl) {
  for (unsigned char c : rawUrl) {
    if (c < 0x20 || c == 0x7f) {
      return Fail(text::Format("parse %q: net/url: invalid control character in URL", rawUrl));
    }
  }
  // Only control bytes and a leading ':' are rejected; no other URL syntax is checked here.
  if (!rawUrl.empty() && rawUrl.front() == ':') {
    return Fail(text::Format("parse %q: missing protocol scheme", rawUrl));
  }
  return {};
}

}  // namespace

Values ParseQuery(std::string_view query) {
  Values values;
  while (!query.empty()) {
    std::size_t amp = query.find('&');
    std::string_view pair = query.substr(0, amp);
    query = amp == std::string_view::npos ? std::string_view() : query.substr(amp + 1);
    // Example: "a=1&&b;c=2&d" yields a:["1"] and d:[""]. The empty pair and the pair holding ';'
    // are skipped.
    if (pair.empty() || pair.find(';') != std::string_view::npos) continue;
    std::size_t eq = pair.find('=');
    auto key = text::QueryUnescapeStrict(pair.substr(0, eq));
    auto value = text::QueryUnescapeStrict(eq == std::string_view::npos ? std::string_view() : pair.substr(eq + 1));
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
  out += text::EncodeQuery(merged);
  out += fragment;
  return out;
}

}  // namespace monitoring::sdk::rest
