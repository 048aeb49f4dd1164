#pragma once
// The REST client: sends a built Request with default headers and turns the
// answer into a decoded value or an error value.
//
// A status outside 200 to 299 fails with an ErrorResponse (errors.hpp) unless
// an error target accepts the JSON body; a success body is decoded into the
// result target (its first JSON value), copied into a byte sink, or left
// unread when there is no target.

#include <cstddef>
#include <functional>
#include <memory>
#include <ostream>
#include <variant>

#include <nlohmann/json.hpp>

#include "base/error.hpp"
#include "http/http.hpp"
#include "sdk/rest/error_response.hpp"
#include "sdk/rest/request.hpp"

namespace monitoring::sdk::rest {

// Receives a decoded JSON value; fails when the value does not fit the
// caller's record (the failure is returned by Do).
using JsonDecoder = std::function<Status(const nlohmann::json& value)>;

// Nothing, a JSON decoder, or a byte sink.
using ResultTarget = std::variant<std::monostate, JsonDecoder, std::ostream*>;

// A decoder that stores the value as it is. Defined in the SDK surface
// (sdk_surface/rest/request_members.cpp).
JsonDecoder IntoJson(nlohmann::json& out);

class Client {
 public:
  std::shared_ptr<http::Transport> HTTPClient;  // what the requests go over; never null
  http::HeaderMap DefaultHeader;                // added to requests that lack the header
  // The most of an answer kept, when less than the transport's limit (zero: the transport's).
  std::size_t MaxAnswerBytes = 0;

  Result<http::Response> Do(Request& request, const ResultTarget& result = {},
                            const JsonDecoder& errorTarget = {}) const;
  Result<http::Response> Do(const http::Context& context, Request& request,
                            const ResultTarget& result = {}, const JsonDecoder& errorTarget = {}) const;
};

// The largest answer of a token service that is read. A token answer is a
// few kilobytes; the limit of the platform's listings (hundreds of
// megabytes) has no business here.
inline constexpr std::size_t kMaxTokenAnswerBytes = std::size_t{1} << 20;

// A token service's client: it sends over `transport` (the platform's, so
// its time limit, trust, trace and redirect rule hold) and keeps at most
// kMaxTokenAnswerBytes of an answer, or the transport's limit when that is
// smaller.
Client NewClient(std::shared_ptr<http::Transport> transport);

// Decodes the first JSON value of a body; a body without any value gives
// ErrEmptyResponseBody, other failures an error of kind Decode.
Result<nlohmann::json> DecodeFirstValue(const std::string& body);

}  // namespace monitoring::sdk::rest
