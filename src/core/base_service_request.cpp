// BaseService::Request: authenticate, send, and turn the answer into a
// DetailedResponse and an error text.
#include <any>

#include "core/base_service.hpp"
#include "core/dump.hpp"
#include "core/json_reason.hpp"
#include "core/logger.hpp"
#include "core/utilities.hpp"
#include "http/unexpected_answer.hpp"
#include "text/go_format.hpp"
#include "text/visible.hpp"

namespace monitoring::core {
namespace {

constexpr const char* kSSLErrorText =
    "The connection failed because the SSL certificate is not valid. To use a self-signed certificate, disable "
    "verification of the server's SSL certificate by invoking the DisableSSLVerification() function on your "
    "service instance and/or use the DisableSSLVerification option of the authenticator.";

std::unexpected<Error> FailWith(std::string text, ErrorKind kind, std::shared_ptr<DetailedResponse> response) {
  std::any payload;
  if (response) payload = std::move(response);
  return Fail(std::move(text), kind, std::move(payload));
}

void AddDefaultHeaders(const std::optional<http::HeaderMap>& defaults, http::Request& request) {
  if (!defaults) return;
  // Each value is its own header value: gluing them together would send a
  // value that none of them is.
  for (const auto& [name, values] : *defaults) {
    for (const auto& value : values) http::HeaderAdd(request.headers, http::CanonicalHeaderKey(name), value);
  }
}

Status Authenticate(const std::shared_ptr<Authenticator>& authenticator, http::Request& request) {
  if (!authenticator) {
    return Fail("Authentication information was not properly configured.", ErrorKind::Authentication);
  }
  auto done = authenticator->Authenticate(request);
  if (done) return {};
  std::any payload;
  if (const auto* authError = std::any_cast<AuthenticationError>(&done.error().payload); authError && authError->Response) {
    payload = authError->Response;
  }
  return Fail(text::Format("An error occurred while performing the 'authenticate' step: %s", done.error().message),
              ErrorKind::Authentication, std::move(payload));
}

Error TransportFailure(Error failure) {
  if (failure.kind == ErrorKind::Certificate || failure.message.find("x509: certificate") != std::string::npos) {
    failure.message = std::string(kSSLErrorText) + "\n" + failure.message;
    failure.kind = ErrorKind::Certificate;
  }
  return failure;
}

// A success status whose body is not the document asked for. The error keeps
// the response for callers that look at it; `text` replaces the generic text
// where the decoding failure has its own.
std::unexpected<Error> Unexpected(const std::string& url, std::shared_ptr<DetailedResponse> detailed,
                                  const std::string& contentType, std::string reason, std::string text = {}) {
  Error error = http::NewUnexpectedAnswerError(url, detailed->StatusCode, contentType, std::move(reason));
  if (!text.empty()) error.message = std::move(text);
  std::any_cast<http::UnexpectedAnswer&>(error.payload).response = std::move(detailed);
  return Fail(std::move(error));
}

Result<std::shared_ptr<DetailedResponse>> HandleSuccess(std::shared_ptr<DetailedResponse> detailed,
                                                        std::string body, ResultKind kind,
                                                        const std::string& contentType, const std::string& url,
                                                        const BodyReader* reader) {
  if (kind == ResultKind::None) return detailed;
  // A raw object is a document the caller relies on: an HTML page of a proxy
  // or a captive portal, or any other body that is not a JSON object, must not
  // pass for an empty one.
  if (kind == ResultKind::RawObject && !IsJSONMimeType(contentType)) {
    detailed->RawResult = std::move(body);
    return Unexpected(url, std::move(detailed), contentType, "the body is not JSON");
  }
  // The reader takes only bodies the generic decoding below would accept;
  // everything else (errors included) is judged there.
  if (kind == ResultKind::RawObject && reader && *reader && (*reader)(body)) {
    detailed->Result = BodyTaken{};
    return detailed;
  }
  if ((kind == ResultKind::JSON || kind == ResultKind::RawObject) && IsJSONMimeType(contentType)) {
    auto value = ReadFirstJSONValue(body);
    if (value && kind == ResultKind::RawObject && !value->is_object()) {
      value = Fail(std::string("cannot unmarshal ") + value->type_name() + " into a raw object", ErrorKind::Decode);
    }
    if (!value) {
      detailed->RawResult = std::move(body);
      // The decoder's reason may quote bytes of the body.
      const std::string reason = text::Visible(value.error().message);
      std::string text = text::Format("An error occurred while unmarshalling the response body: %s", reason);
      if (kind == ResultKind::RawObject) {
        return Unexpected(url, std::move(detailed), contentType, reason, std::move(text));
      }
      return FailWith(std::move(text), ErrorKind::Decode, detailed);
    }
    detailed->Result = std::move(*value);
    return detailed;
  }
  detailed->Result = std::move(body);  // the text, or the body bytes
  return detailed;
}

// A service's error document is a few hundred bytes. A larger error body is
// not read into a document, which takes many times the size of its text (a
// long array of small numbers some eight times): it is kept as it came, and
// the status line tells what happened.
constexpr std::size_t kMaxErrorDocumentBytes = std::size_t{1} << 20;

Result<std::shared_ptr<DetailedResponse>> HandleErrorStatus(std::shared_ptr<DetailedResponse> detailed,
                                                            std::string body, const std::string& contentType) {
  // A body that is not the service's error document still leaves the status
  // line, so the user never sees an empty message.
  std::string text = http::StatusLine(detailed->StatusCode);
  if (!body.empty()) {
    std::optional<nlohmann::json> object;
    if (IsJSONMimeType(contentType) && body.size() <= kMaxErrorDocumentBytes) {
      if (auto value = ReadFirstJSONValue(body); value && value->is_object()) object = std::move(*value);
    }
    if (object) {
      // The service's own words end up in front of the user.
      text = text::Visible(ErrorTextOf(*object, detailed->StatusCode));
      detailed->Result = std::move(*object);
    } else {
      detailed->RawResult = std::move(body);
    }
  }
  return FailWith(std::move(text), ErrorKind::HttpStatus, detailed);
}

}  // namespace

Result<std::shared_ptr<DetailedResponse>> BaseService::Request(BuiltRequest built, ResultKind result,
                                                               const BodyReader* reader) {
  http::Request& request = built.request;
  AddDefaultHeaders(DefaultHeaders, request);
  if (http::HeaderGet(request.headers, "User-Agent").empty() && !UserAgent.empty()) {
    http::HeaderAdd(request.headers, "User-Agent", UserAgent);
  }
  if (auto authenticated = Authenticate(Options->Authenticator, request); !authenticated) {
    return Fail(authenticated.error());
  }
  // The core's own debug log, apart from the HTTP trace (a layer of the
  // transport, which never raises this logger's level).
  std::shared_ptr<SDKLogger> dumps;
  if (Options->Line == CoreLine::SplitLogWithDumps) {
    dumps = Options->Logger ? Options->Logger : GetLogger(CoreLine::SplitLogWithDumps);
    if (!dumps->IsLogLevelEnabled(LevelDebug)) dumps.reset();
  }
  if (dumps) dumps->Debug("Request:\n%s\n", DumpRequest(request));

  auto sent = Client->Send(built.context, request);
  if (!sent) return Fail(TransportFailure(std::move(sent.error())));
  if (dumps) dumps->Debug("Response:\n%s\n", DumpResponse(*sent));

  auto detailed = std::make_shared<DetailedResponse>();
  detailed->StatusCode = sent->statusCode;
  detailed->Headers = std::move(sent->headers);
  const std::string contentType = http::HeaderGet(detailed->Headers, "Content-Type");
  if (detailed->StatusCode >= 200 && detailed->StatusCode <= 299) {
    return HandleSuccess(std::move(detailed), std::move(sent->body), result, contentType, request.url, reader);
  }
  return HandleErrorStatus(std::move(detailed), std::move(sent->body), contentType);
}

}  // namespace monitoring::core
