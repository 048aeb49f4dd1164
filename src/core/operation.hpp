#pragma once
// The steps every generated client operation takes, as one reusable piece:
// resolve the path, set the headers in their fixed order (the options'
// Headers, the client library User-Agent, Accept, Content-Type for a body,
// then the operation's header parameters), add the query parameters that are
// present, write the JSON body, send with a raw-object result slot, and
// decode the record.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/base_service.hpp"
#include "core/unmarshal.hpp"

namespace monitoring::core {

// A successful operation's record and response. On failure the Error's
// payload holds the response when one arrived (ResponseOf).
template <class T>
struct Reply {
  std::shared_ptr<T> result;
  std::shared_ptr<DetailedResponse> response;
};

class Operation {
 public:
  Operation(BaseService& service, const http::Context& context, std::string method, std::string path);

  Operation& PathParam(const std::string& name, const std::string& value);
  Operation& OptionHeaders(const std::map<std::string, std::string>& headers);
  Operation& HeaderParam(const std::string& name, const std::optional<std::string>& value);
  Operation& QueryParam(const std::string& name, const std::optional<std::string>& value);
  Operation& QueryParam(const std::string& name, const std::optional<std::int64_t>& value);
  Operation& QueryParam(const std::string& name, const std::optional<std::vector<std::string>>& value);
  // The body object; put only the fields that are present into it.
  Operation& JSONBody(nlohmann::json body);
  // A member the answer must have (not absent, not null): without it the
  // answer is another document, not an empty one.
  Operation& RequireMember(std::string name);
  // Offers a success body to the reader before the record decoder; when the
  // reader takes it, the reply holds no record.
  Operation& ReadBody(BodyReader reader);

  // Builds and sends; the raw object of the answer (an empty one when the
  // answer was not JSON) is decoded with the record decoder.
  Result<std::shared_ptr<DetailedResponse>> Send();
  template <class T>
  Result<Reply<T>> Invoke(const Decoder<T>& decoder) {
    auto response = Send();
    if (!response) return Fail(response.error());
    if ((*response)->Result.type() == typeid(BodyTaken)) return Reply<T>{nullptr, std::move(*response)};
    const auto* raw = std::any_cast<nlohmann::json>(&(*response)->Result);
    static const nlohmann::json kEmpty = nlohmann::json::object();
    if (auto present = CheckRequired(raw ? *raw : kEmpty, *response); !present) return Fail(present.error());
    std::shared_ptr<T> record;
    if (auto decoded = UnmarshalModel(raw ? *raw : kEmpty, "", record, decoder); !decoded) {
      return Fail(UnexpectedDocument(decoded.error(), *response));
    }
    (*response)->SetResult(record);
    return Reply<T>{std::move(record), std::move(*response)};
  }
  template <class T>
  Result<Reply<T>> Invoke(Status (*decoder)(const RawObject&, std::shared_ptr<T>&)) {
    return Invoke(Decoder<T>(decoder));
  }

 private:
  Status CheckRequired(const nlohmann::json& raw, const std::shared_ptr<DetailedResponse>& response) const;
  // A record that does not decode: the answer was JSON of another shape. The
  // error keeps the decoder's text and the response.
  Error UnexpectedDocument(const Error& decoding, const std::shared_ptr<DetailedResponse>& response) const;

  BaseService& service_;
  http::Context context_;
  std::string method_;
  std::string path_;
  std::map<std::string, std::string> pathParams_;
  std::map<std::string, std::string> optionHeaders_;
  std::vector<std::pair<std::string, std::string>> headerParams_;
  std::vector<std::pair<std::string, std::string>> queryParams_;
  std::optional<nlohmann::json> body_;
  std::vector<std::string> required_;
  std::string url_;  // of the request sent
  BodyReader reader_;
};

}  // namespace monitoring::core
