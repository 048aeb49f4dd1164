/*
 * Turns the builder's accumulated state into a transport request. Build merges query values into
 * the URL, then builds the body, and only afterwards copies the headers, because body building may
 * set Content-Type on the request itself.
 */
#include "sdk/rest/request.hpp"

#include <sstream>

#include "text/go_format.hpp"
#include "text/json_text.hpp"
#include "text/url_escape.hpp"

namespace monitoring::sdk::rest {

Request NewRequest(std::string url) { return Request(std::move(url)); }
Request GetRequest(std::string url) { return std::move(NewRequest(std::move(url)).Method("GET")); }
Request PostRequest(std::string url) { return std::move(NewRequest(std::move(url)).Method("POST")); }

Request& Request::Method(std::string method) {
  method_ = std::move(method);
  return *this;
}

Request& Request::Set(std::string_view key, std::string value) {
  // Set replaces every value under the canonical name, while Field appends, so a repeated form key
  // is sent several times.
  header_[http::CanonicalHeaderKey(key)] = {std::move(value)};
  return *this;
}

Request& Request::Field(std::string key, std::string value) {
  formParams_[std::move(key)].push_back(std::move(value));
  return *this;
}

Result<http::Request> Request::Build() {
  http::Request out;
  out.url = rawUrl_;
  // An empty URL, or one with no query values, is passed on as given, without the checks
  // MergeQuery applies.
  if (!rawUrl_.empty() && !queryParams_.empty()) {
    auto url = MergeQuery(rawUrl_, queryParams_);
    if (!url) return Fail(url.error());
    out.url = std::move(*url);
  }
  auto body = buildBody();
  if (!body) return Fail(body.error());
  out.body = std::move(*body);
  out.method = method_.empty() ? "GET" : method_;
  out.headers = header_;
  return out;
}

Result<std::optional<std::string>> Request::buildBody() {
  // Precedence is files with a multipart encoder, then form fields, then the custom body. Files
  // without an encoder fall through, and a custom body is ignored whenever form fields are
  // present.
  if (!files_.empty() && multipart_ != nullptr) {
    auto multipart = multipart_(files_, formParams_);
    if (!multipart) return Fail(multipart.error());
    Set("Content-Type", multipart->first);
    return std::optional<std::string>(std::move(multipart->second));
  }
  if (!formParams_.empty()) {
    Set("Content-Type", "application/x-www-form-urlencoded");
    return std::optional<std::string>(text::EncodeQuery(formParams_));
  }
  return customBody();
}

Result<std::optional<std::string>> Request::customBody() {
  if (auto* bytes = std::get_if<std::string>(&body_)) return std::optional<std::string>(*bytes);
  if (auto* stream = std::get_if<std::shared_ptr<std::istream>>(&body_)) {
    // A null stream gives no body. Any other stream is read to its end, so a second Build finds
    // nothing left to read unless the stream is rewound.
    if (!*stream) return std::optional<std::string>();
    std::ostringstream buffer;
    buffer << (*stream)->rdbuf();
    if ((*stream)->bad()) return Fail("Error reading request body", ErrorKind::Io);
    return std::optional<std::string>(buffer.str());
  }
  if (auto* value = std::get_if<nlohmann::json>(&body_)) {
    try {
      // A serialization exception becomes a failure carrying its message.
      return std::optional<std::string>(text::ToJSONText(*value));
    } catch (const std::exception& e) {
      return Fail(text::Format("Invalid JSON request: %v", e.what()));
    }
  }
  return std::optional<std::string>();
}

}  // namespace monitoring::sdk::rest
