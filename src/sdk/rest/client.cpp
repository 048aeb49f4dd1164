/*
 * Sends a built request over the shared transport and turns the answer into a response or an
 * error. Do builds the transport request, adds missing default headers and caps the answer at
 * MaxAnswerBytes. It then either hands a refusal's body to the error target or fails with an
 * ErrorResponse, and on success writes the body to a sink or decodes its first JSON value into the
 * result target.
 */
#include "sdk/rest/client.hpp"

#include "text/json_parse.hpp"

namespace monitoring::sdk::rest {
namespace {

void applyDefaults(http::Request& request, const http::HeaderMap& defaults) {
  for (const auto& [name, values] : defaults) {
    // A header the request already carries, under any value, keeps its own values: no default is
    // merged into it.
    if (!http::HeaderValues(request.headers, name).empty()) continue;
    for (const auto& value : values) http::HeaderAdd(request.headers, http::CanonicalHeaderKey(name), value);
  }
  // Both fall back to JSON, so even a request without a body goes out with Content-Type
  // application/json; form and multipart bodies already set their own type during Build.
  if (http::HeaderGet(request.headers, "Accept").empty()) http::HeaderSet(request.headers, "Accept", "application/json");
  if (http::HeaderGet(request.headers, "Content-Type").empty()) {
    http::HeaderSet(request.headers, "Content-Type", "application/json");
  }
}

bool onlyWhitespace(const std::string& body) {
  return body.find_first_not_of(" \t\r\n") == std::string::npos;
}

Status decodeSuccess(const std::string& body, const ResultTarget& result) {
  if (auto* sink = std::get_if<std::ostream*>(&result)) {
    // A null sink discards the body and still counts as success.
    if (*sink == nullptr) return {};
    (*sink)->write(body.data(), static_cast<std::streamsize>(body.size()));
    if (!**sink) return Fail("Error writing response body", ErrorKind::Io);
    return {};
  }
  const auto& decoder = std::get<JsonDecoder>(result);
  // The body is parsed even when the decoder is empty, so an empty or invalid success body still
  // fails.
  auto value = DecodeFirstValue(body);
  if (!value) return Fail(value.error());
  return decoder ? decoder(*value) : Status{};
}

}  // namespace

Client NewClient(std::shared_ptr<http::Transport> transport) {
  Client client;
  client.HTTPClient = std::move(transport);
  // 1 << 20, that is 1048576 bytes.
  client.MaxAnswerBytes = kMaxTokenAnswerBytes;
  return client;
}

Result<nlohmann::json> DecodeFirstValue(const std::string& body) {
  if (onlyWhitespace(body)) return Fail(ErrEmptyResponseBody());
  // Reads one value and leaves whatever follows, as a stream decoder does.
  return text::ParseJSON(body, {.firstValueOnly = true});
}

Result<http::Response> Client::Do(Request& request, const ResultTarget& result,
                                  const JsonDecoder& errorTarget) const {
  return Do(http::Context::Background(), request, result, errorTarget);
}

Result<http::Response> Client::Do(const http::Context& context, Request& request,
                                  const ResultTarget& result, const JsonDecoder& errorTarget) const {
  auto built = request.Build();
  if (!built) return Fail(built.error());
  applyDefaults(*built, DefaultHeader);
  built->maxResponseBytes = MaxAnswerBytes;
  if (!HTTPClient) return Fail("the REST client was given no transport");
  auto response = HTTPClient->Send(context, *built);
  if (!response) return Fail(response.error());
  if (response->statusCode < 200 || response->statusCode > 299) {
    if (!response->body.empty() && errorTarget) {
      auto value = DecodeFirstValue(response->body);
      // An error target that accepts the body turns the refusal into a returned response. One that
      // rejects it, or a body that is not JSON, falls through to an ErrorResponse failure.
      if (value && errorTarget(*value)) return response;
    }
    return Fail(NewErrorResponseError({response->statusCode, response->body}));
  }
  // With no result target the body is returned as received and never parsed.
  if (std::holds_alternative<std::monostate>(result)) return response;
  if (auto ok = decodeSuccess(response->body, result); !ok) return Fail(ok.error());
  return response;
}

}  // namespace monitoring::sdk::rest
