// The members of BaseService and RequestBuilder that only programs other
// than the plugin use: copying a service, switching its TLS verification or
// retries off, a user agent of their own, the older URL form, list queries,
// forms and non-JSON bodies. Declared with their classes in the service core.

#include "core/base_service.hpp"
#include "core/request_builder.hpp"
#include "http/curl_transport.hpp"
#include "text/go_format.hpp"

namespace monitoring::core {
namespace {

// Each call builds a new transport; insecure switches certificate verification off.
std::shared_ptr<http::Transport> CurlClient(bool insecure) {
  http::TransportOptions options;
  options.insecureSkipVerify = insecure;
  return std::make_shared<http::CurlTransport>(options);
}

}  // namespace

// Options gets its own copy, so changing the clone's options leaves the original's untouched.
std::shared_ptr<BaseService> BaseService::Clone() const {
  auto copy = std::make_shared<BaseService>(*this);
  copy->Options = std::make_shared<ServiceOptions>(*Options);
  return copy;
}

// Replaces Client with a plain transport, so any retrying client set up earlier is dropped.
void BaseService::DisableSSLVerification() { Client = CurlClient(true); }

// True only when Client is a CurlTransport with verification off; a RetryingTransport installed by
// EnableRetries reports false.
bool BaseService::IsSSLDisabled() const {
  const auto* plain = dynamic_cast<const http::CurlTransport*>(Client.get());
  return plain && plain->Options().insecureSkipVerify;
}

void BaseService::SetUserAgent(const std::string& userAgent) {
  // An empty agent restores the default for the service's core line.
  UserAgent = userAgent.empty() ? DefaultUserAgent(Options->Line) : userAgent;
}

// The new transport is built with insecure false, so this also undoes DisableSSLVerification.
void BaseService::DisableRetries() { Client = CurlClient(false); }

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

RequestBuilder& RequestBuilder::AddQuerySlice(const std::string& name, const std::vector<std::string>& values) {
  std::string joined;
  // Example: {"a","b"} becomes "a,b", and an empty list adds the name with "".
  for (size_t i = 0; i < values.size(); ++i) joined += (i ? "," : "") + values[i];
  return AddQuery(name, std::move(joined));
}

RequestBuilder& RequestBuilder::AddFormData(const std::string& field, std::string fileName,
                                            std::string contentType, FormContents contents) {
  // Only ByteStream contents can supply a missing file name. Repeated calls for one field add
  // further entries.
  if (fileName.empty()) {
    if (const auto* stream = std::get_if<ByteStream>(&contents)) fileName = stream->name;
  }
  Form[field].push_back({std::move(fileName), std::move(contentType), std::move(contents)});
  return *this;
}

RequestBuilder& RequestBuilder::SetBodyContentString(std::string body) {
  Body = std::move(body);
  return *this;
}

RequestBuilder& RequestBuilder::SetBodyContentStream(ByteStream body) {
  // Only the bytes are kept; the stream's name is dropped.
  Body = std::move(body.bytes);
  return *this;
}

Result<RequestBuilder*> RequestBuilder::SetBodyContent(const std::string& contentType,
                                                       const std::optional<nlohmann::json>& jsonContent,
                                                       const std::optional<nlohmann::json>& jsonPatchContent,
                                                       const std::optional<NonJSONContent>& nonJSONContent) {
  (void)contentType;  // the caller sets the Content-Type header itself
  // JSON wins over JSON patch, which wins over non-JSON content; with none of them given, the call
  // fails.
  if (jsonContent) return SetBodyContentJSON(*jsonContent);
  if (jsonPatchContent) return SetBodyContentJSON(*jsonPatchContent);
  if (nonJSONContent) {
    if (const auto* text = std::get_if<std::string>(&*nonJSONContent)) return &SetBodyContentString(*text);
    return &SetBodyContentStream(std::get<ByteStream>(*nonJSONContent));
  }
  return Fail("No body content provided");
}

}  // namespace monitoring::core
