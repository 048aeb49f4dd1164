#pragma once
// The request builder of the REST client: method, URL, query, headers and one
// body of four kinds (nothing, bytes or text, a byte stream, a value encoded
// as JSON), or form fields and files. Every editing call returns the request
// so calls chain; Build turns it into a transport request.

#include <istream>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/error.hpp"
#include "http/http.hpp"
#include "sdk/rest/url_values.hpp"

namespace monitoring::sdk::rest {

// A file sent as one part of a multipart body.
struct File {
  std::string Name;                       // file name shown to the server
  std::shared_ptr<std::istream> Content;  // closed after use when it reads from a file
  std::string Type;                       // empty: "application/octet-stream"
};

// Bytes and text travel as they are, a stream is read whole, a JSON value is
// written as compact JSON text.
using BodyValue = std::variant<std::monostate, std::string, std::shared_ptr<std::istream>, nlohmann::json>;

class Request {
 public:
  explicit Request(std::string url) : rawUrl_(std::move(url)) {}

  // Add, Query and Body are defined in the SDK surface
  // (sdk_surface/rest/request_members.cpp), as is File below.
  Request& Method(std::string method);
  Request& Add(std::string_view key, std::string value);  // appends under the canonical name
  Request& Set(std::string_view key, std::string value);  // replaces every value
  Request& Query(std::string key, std::string value);
  Request& Field(std::string key, std::string value);
  // Defined with the multipart builder in the SDK surface module, which
  // the plugin does not link: only a program that attaches files needs it.
  Request& File(std::string name, rest::File file);
  Request& Body(BodyValue body);

  Result<http::Request> Build();

 private:
  Result<std::optional<std::string>> buildBody();
  Result<std::optional<std::string>> customBody();

  std::string method_;
  std::string rawUrl_;
  http::HeaderMap header_;
  Values queryParams_;
  Values formParams_;
  std::map<std::string, std::vector<rest::File>> files_;
  // Set by File(): the builder of the multipart body the files go into.
  using MultipartEncoder = Result<std::pair<std::string, std::string>> (*)(
      const std::map<std::string, std::vector<rest::File>>&, const Values&);
  MultipartEncoder multipart_ = nullptr;
  BodyValue body_;
};

Request NewRequest(std::string url);
Request GetRequest(std::string url);
Request PostRequest(std::string url);

}  // namespace monitoring::sdk::rest
