/*
 * Assembles an http::Request from the method, the resolved URL, the headers, the query and the
 * body. ResolveRequestURL must succeed before Build, which fails without a URL. Build then turns
 * Form into Body, gzip-compresses any body when that is enabled, and appends the added query
 * values to those already in the URL.
 */
#include "core/request_builder.hpp"

#include "core/utilities.hpp"
#include "text/go_format.hpp"
#include "text/json_text.hpp"
#include "text/url_escape.hpp"

namespace monitoring::core {

std::string JSONBodyText(const nlohmann::json& value) {
  return text::ToJSONText(value, {.trailingNewline = true});
}

RequestBuilder::RequestBuilder(std::string method) : Method(std::move(method)) {}

RequestBuilder& RequestBuilder::WithContext(const http::Context& context) {
  ctx_ = context;
  return *this;
}

Result<RequestBuilder*> RequestBuilder::ResolveRequestURL(std::string_view serviceURL, std::string_view path,
                                                          const std::map<std::string, std::string>& pathParams) {
  // Because an empty service URL fails here, the URL check in Build only catches a builder that
  // was never resolved.
  if (serviceURL.empty()) return Fail("service URL is empty");
  std::string full(serviceURL);
  if (!path.empty()) {
    std::string resolved(path);
    for (const auto& [name, value] : pathParams) {
      // An empty value is refused, since it would leave an empty path segment such as "/items//x".
      if (value.empty()) return Fail(text::Format("path parameter '%s' is empty", name));
      const std::string placeholder = "{" + name + "}";
      const std::string escaped = text::PathEscape(value);
      for (auto at = resolved.find(placeholder); at != std::string::npos;
           at = resolved.find(placeholder, at + escaped.size())) {
        resolved.replace(at, placeholder.size(), escaped);
      }
    }
    bool baseSlash = full.ends_with('/');
    bool pathSlash = resolved.starts_with('/');
    if (baseSlash && pathSlash) {
      full.pop_back();
    } else if (!baseSlash && !pathSlash) {
      full += '/';
    }
    full += resolved;
  }
  auto parsed = ParseURL(full);
  if (!parsed) return Fail(text::Format("error parsing service URL: %s", parsed.error().message));
  URL = std::move(*parsed);
  return this;
}

RequestBuilder& RequestBuilder::AddQuery(const std::string& name, std::string value) {
  Query[name].push_back(std::move(value));
  return *this;
}

RequestBuilder& RequestBuilder::AddHeader(const std::string& name, std::string value) {
  http::HeaderSet(Header, name, std::move(value));
  return *this;
}

Result<RequestBuilder*> RequestBuilder::SetBodyContentJSON(const nlohmann::json& value) {
  try {
    Body = JSONBodyText(value);
  } catch (const std::exception& e) {
    return Fail(e.what());
  }
  return this;
}

Result<BuiltRequest> RequestBuilder::Build() {
  if (!Form.empty()) {
    if (auto built = BuildForm(); !built) return Fail(built.error());
  }
  // Compression runs after the form is built, so form bodies are compressed too.
  if (Body && EnableGzipCompression) {
    if (auto compressed = CompressBody(); !compressed) return Fail(compressed.error());
  }
  if (!URL) return Fail("service URL is empty");
  ParsedURL url = *URL;
  // Parameters already in the service URL come first in each name's value list.
  QueryValues merged = ParseQuery(url.rawQuery);
  for (const auto& [name, values] : Query) {
    auto& into = merged[name];
    into.insert(into.end(), values.begin(), values.end());
  }
  url.rawQuery = text::EncodeQuery(merged);
  BuiltRequest built{http::Request{Method, url.String(), Header, Body}, ctx_};
  return built;
}

}  // namespace monitoring::core
