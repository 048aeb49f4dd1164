#pragma once
// RequestBuilder: turns an operation's description (method, URL, path
// parameters, query, headers, body or form) into an outbound request.

#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/error.hpp"
#include "core/url.hpp"
#include "http/http.hpp"

namespace monitoring::core {

// Bytes taken as they are (a file's or stream's contents); name is the file's
// base name when the bytes came from a file.
struct ByteStream {
  std::string bytes;
  std::string name;
};

// A form part's contents: a text, raw bytes, or a value to encode as JSON.
using FormContents = std::variant<std::string, ByteStream, nlohmann::json>;

struct FormData {
  std::string fileName;
  std::string contentType;
  FormContents contents;
};

// Non-JSON body content: a text or raw bytes.
using NonJSONContent = std::variant<std::string, ByteStream>;

// A built request and the context it is sent under.
struct BuiltRequest {
  http::Request request;
  http::Context context;
};

// ConstructHTTPURL, AddQuerySlice, AddFormData and the SetBodyContent*
// members but the JSON one are defined in the SDK surface
// (sdk_surface/core/service_members.cpp): the plugin's requests never use them.
class RequestBuilder {
 public:
  explicit RequestBuilder(std::string method);

  RequestBuilder& WithContext(const http::Context& context);
  Result<RequestBuilder*> ResolveRequestURL(std::string_view serviceURL, std::string_view path,
                                            const std::map<std::string, std::string>& pathParams = {});
  Result<RequestBuilder*> ConstructHTTPURL(std::string_view serviceURL, const std::vector<std::string>& segments,
                                           const std::vector<std::string>& pathParams);
  RequestBuilder& AddQuery(const std::string& name, std::string value);
  RequestBuilder& AddQuerySlice(const std::string& name, const std::vector<std::string>& values);
  RequestBuilder& AddHeader(const std::string& name, std::string value);
  RequestBuilder& AddFormData(const std::string& field, std::string fileName, std::string contentType,
                              FormContents contents);
  Result<RequestBuilder*> SetBodyContentJSON(const nlohmann::json& value);
  RequestBuilder& SetBodyContentString(std::string body);
  RequestBuilder& SetBodyContentStream(ByteStream body);
  Result<RequestBuilder*> SetBodyContent(const std::string& contentType,
                                         const std::optional<nlohmann::json>& jsonContent,
                                         const std::optional<nlohmann::json>& jsonPatchContent,
                                         const std::optional<NonJSONContent>& nonJSONContent);
  Result<BuiltRequest> Build();

  std::string Method;
  std::optional<ParsedURL> URL;
  http::HeaderMap Header;
  std::optional<std::string> Body;
  QueryValues Query;
  std::map<std::string, std::vector<FormData>> Form;
  bool EnableGzipCompression = false;

 private:
  Status BuildForm();
  Status CompressBody();
  http::Context ctx_;
};

// The compact JSON of a request body: keys of maps sorted, "<", ">" and "&"
// escaped, one trailing newline.
std::string JSONBodyText(const nlohmann::json& value);

}  // namespace monitoring::core
