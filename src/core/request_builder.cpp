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
  if (serviceURL.empty()) return Fail("service URL is empty");
  std::string full(serviceURL);
  if (!path.empty()) {
    std::string resolved(path);
    for (const auto& [name, value] : pathParams) {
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

Result<RequestBuilder*> RequestBuilder::ConstructHTTPURL(std::string_view serviceURL,
                                                         const std::vector<std::string>& segments,
                                                         const std::vector<std::string>& pathParams) {
  if (serviceURL.empty()) return Fail("service URL is empty");
  std::string full(serviceURL);
  for (size_t i = 0; i < segments.size(); ++i) {
    if (!segments[i].empty()) full += "/" + segments[i];
    if (i < pathParams.size()) {
      if (pathParams[i].empty()) {
        return Fail(text::Format("path parameter '%s' is empty", text::Format("[%d]", static_cast<int>(i))));
      }
      full += "/" + pathParams[i];
    }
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

RequestBuilder& RequestBuilder::AddQuerySlice(const std::string& name, const std::vector<std::string>& values) {
  std::string joined;
  for (size_t i = 0; i < values.size(); ++i) joined += (i ? "," : "") + values[i];
  return AddQuery(name, std::move(joined));
}

RequestBuilder& RequestBuilder::AddHeader(const std::string& name, std::string value) {
  http::HeaderSet(Header, name, std::move(value));
  return *this;
}

RequestBuilder& RequestBuilder::AddFormData(const std::string& field, std::string fileName,
                                            std::string contentType, FormContents contents) {
  if (fileName.empty()) {
    if (const auto* stream = std::get_if<ByteStream>(&contents)) fileName = stream->name;
  }
  Form[field].push_back({std::move(fileName), std::move(contentType), std::move(contents)});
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

RequestBuilder& RequestBuilder::SetBodyContentString(std::string body) {
  Body = std::move(body);
  return *this;
}

RequestBuilder& RequestBuilder::SetBodyContentStream(ByteStream body) {
  Body = std::move(body.bytes);
  return *this;
}

Result<RequestBuilder*> RequestBuilder::SetBodyContent(const std::string& contentType,
                                                       const std::optional<nlohmann::json>& jsonContent,
                                                       const std::optional<nlohmann::json>& jsonPatchContent,
                                                       const std::optional<NonJSONContent>& nonJSONContent) {
  (void)contentType;  // the caller sets the Content-Type header itself
  if (jsonContent) return SetBodyContentJSON(*jsonContent);
  if (jsonPatchContent) return SetBodyContentJSON(*jsonPatchContent);
  if (nonJSONContent) {
    if (const auto* text = std::get_if<std::string>(&*nonJSONContent)) return &SetBodyContentString(*text);
    return &SetBodyContentStream(std::get<ByteStream>(*nonJSONContent));
  }
  return Fail("No body content provided");
}

Result<BuiltRequest> RequestBuilder::Build() {
  if (!Form.empty()) {
    if (auto built = BuildForm(); !built) return Fail(built.error());
  }
  if (Body && EnableGzipCompression) {
    if (auto compressed = CompressBody(); !compressed) return Fail(compressed.error());
  }
  if (!URL) return Fail("service URL is empty");
  ParsedURL url = *URL;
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
