// The parts of the REST request builder and client that only other programs
// use: appended headers, query values, request bodies and the decoder that
// keeps an answer as it is (the token clients of the plugin send forms and
// decode into their own records). Declared in the REST module.

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "http/http.hpp"
#include "sdk/rest/client.hpp"
#include "sdk/rest/request.hpp"

namespace monitoring::sdk::rest {

Request& Request::Add(std::string_view key, std::string value) {
  header_[http::CanonicalHeaderKey(key)].push_back(std::move(value));
  return *this;
}

Request& Request::Query(std::string key, std::string value) {
  queryParams_[std::move(key)].push_back(std::move(value));
  return *this;
}

Request& Request::Body(BodyValue body) {
  body_ = std::move(body);
  return *this;
}

JsonDecoder IntoJson(nlohmann::json& out) {
  return [&out](const nlohmann::json& value) -> Status {
    out = value;
    return {};
  };
}

}  // namespace monitoring::sdk::rest
