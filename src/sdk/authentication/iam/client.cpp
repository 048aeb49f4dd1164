/*
 * Implements the IAM token client over a REST client. Every call goes through send, and posts go
 * through post first, which adds Basic client authentication and holds each credential so the
 * trace masks it. A failed request whose body is the service's error document is turned by
 * mapError into a typed refusal. A successful answer must be JSON, and for a token it must also
 * decode, or the call fails with an unexpected-answer error naming host, status and content type.
 */
#include "base/held_secrets.hpp"
#include "http/unexpected_answer.hpp"
#include "sdk/authentication/answer_fields.hpp"
#include "sdk/authentication/iam/iam.hpp"
#include "sdk/authentication/token_errors.hpp"

namespace monitoring::sdk::authentication::iam {
namespace {

// The service's error document, when the body is one and carries a code.
std::optional<APIError> parseAPIError(const std::string& body) {
  // Any member of the wrong type, or a missing errorCode, gives nullopt, so mapError keeps the
  // original failure rather than a half-read document.
  const auto parsed = ParseBody(body);
  if (!parsed) return std::nullopt;
  const nlohmann::json& doc = *parsed;
  APIError error;
  if (!ExpectObject(doc, "iam.APIError") || !ReadString(doc, "errorCode", error.ErrorCode) ||
      !ReadString(doc, "errorMessage", error.ErrorMessage) || !ReadString(doc, "errorDetails", error.ErrorDetails)) {
    return std::nullopt;
  }
  // requirements is optional. Only when it is present and not null must it be an object with
  // string code and error members.
  if (const auto* requirements = FindMember(doc, "requirements"); requirements && !requirements->is_null()) {
    if (!ExpectObject(*requirements, "iam.Requirement") ||
        !ReadString(*requirements, "code", error.Requirements.ErrorCode) ||
        !ReadString(*requirements, "error", error.Requirements.ErrorMessage)) {
      return std::nullopt;
    }
  }
  if (error.ErrorCode.empty()) return std::nullopt;
  return error;
}

Error mapError(Error failure) {
  const auto* response = rest::AsErrorResponse(failure);
  // Only failures that carry an error response are mapped; every other failure passes through
  // unchanged.
  if (response == nullptr) return failure;
  auto document = parseAPIError(response->Message);
  if (!document) return failure;
  // Each of the three known codes picks a typed error. Any other code becomes a ServerError that
  // keeps the HTTP status and the code.
  if (document->ErrorCode == "QVNIM0400E") {
    // This refusal takes its code and text from the requirements record, not from the top-level
    // fields.
    return NewExternalAuthenticationError(document->Requirements.ErrorCode, document->Requirements.ErrorMessage);
  }
  if (document->ErrorCode == "QVNIM0407E") return NewInvalidTokenError(document->errorMessage());
  if (document->ErrorCode == "QVNIM0408E") return NewRefreshTokenExpiryError(document->errorMessage());
  return NewServerError(response->StatusCode, document->ErrorCode, document->errorMessage());
}

class client final : public Interface {
 public:
  client(Config config, rest::Client rest) : config_(std::move(config)), rest_(std::move(rest)) {}

  Result<Token> GetToken(const TokenRequest& request) override {
    rest::Values values;
    request.SetValue(values);
    // Only the first "uaa" response type counts: it adds the UAA client credentials, and the break
    // keeps a repeated "uaa" from adding them again.
    for (const auto& type : request.ResponseTypes()) {
      if (type.text == "uaa") {
        values["uaa_client_id"] = {config_.UAAClientID};
        values["uaa_client_secret"] = {config_.UAAClientSecret};
        break;
      }
    }
    // When no response type is asked for, the request asks for cloud_iam.
    if (request.ResponseTypes().empty()) values["response_type"] = {"cloud_iam"};
    Token token;
    // The token is decoded inside send's check, so a JSON answer that is not a token is reported
    // as an unexpected answer, not as a bare decode error.
    auto answer = post(config_.tokenEndpoint(), values, [&token](const nlohmann::json& value) -> Status {
      auto decoded = DecodeToken(value);
      if (!decoded) return Fail(decoded.error());
      token = std::move(*decoded);
      // The renewed pair is the run's from here on: the trace masks it
      // wherever it appears later.
      for (const auto* secret : {&token.AccessToken, &token.RefreshToken, &token.UAAToken, &token.UAARefreshToken,
                                 &token.IMSToken}) {
        HoldSecret(*secret);
      }
      return {};
    });
    if (!answer) return Fail(answer.error());
    return token;
  }

  Result<std::string> InitiateIMSPhoneFactor(const TokenRequest& request) override {
    rest::Values values;
    request.SetValue(values);
    // No check is passed, so a wrongly shaped answer is caught only by the reads below and comes
    // back as a plain decode error.
    auto answer = post(config_.IAMEndpoint + "/identity/initiate_ims_2fa", values);
    if (!answer) return Fail(answer.error());
    std::string token;
    if (auto ok = ExpectObject(*answer, "initiate_ims_2fa answer"); !ok) return Fail(ok.error());
    if (auto ok = ReadString(*answer, "authenticationToken", token); !ok) return Fail(ok.error());
    return token;
  }

  Result<Endpoint> GetEndpoint() override {
    const std::string url = config_.IAMEndpoint + "/identity/.well-known/openid-configuration";
    auto request = rest::GetRequest(url);
    auto answer = send(url, request);
    if (!answer) return Fail(answer.error());
    Endpoint endpoint;
    // The whole list is built before the loop, so every read runs. The first failing Status in
    // list order is the one returned.
    for (auto ok : {ExpectObject(*answer, "iam.Endpoint"),
                    ReadString(*answer, "authorization_endpoint", endpoint.AuthURL),
                    ReadString(*answer, "token_endpoint", endpoint.TokenURL),
                    ReadString(*answer, "passcode_endpoint", endpoint.PasscodeURL)}) {
      if (!ok) return Fail(ok.error());
    }
    return endpoint;
  }

 private:
  using Check = std::function<Status(const nlohmann::json&)>;

  Result<nlohmann::json> post(const std::string& url, const rest::Values& values, const Check& check = {}) {
    auto request = rest::PostRequest(url);
    const std::string basic = BasicAuthorization(config_.ClientID, config_.ClientSecret);
    request.Set("Authorization", basic);
    // What this request carries that must never be shown: the client's
    // secret in both its forms and the credential fields of the grant.
    HoldSecret(config_.ClientSecret);
    // The substring after the first space is the encoded credential. For "Basic X", the secret
    // held is "X".
    HoldSecret(std::string_view(basic).substr(basic.find(' ') + 1));
    for (const auto& [key, list] : values) {
      // Every value under these keys is held before it is added. Values under other keys are sent
      // without being held.
      const bool secret = key == "refresh_token" || key == "apikey" || key == "password" || key == "passcode" ||
                          key == "uaa_client_secret";
      for (const auto& value : list) {
        if (secret) HoldSecret(value);
        request.Field(key, value);
      }
    }
    return send(url, request, check);
  }

  // A success answer must be the service's JSON document: a proxy's or a
  // captive portal's page, an empty body or JSON of another shape is an
  // answer that could not be read, named by host, status and content type.
  Result<nlohmann::json> send(const std::string& url, rest::Request& request, const Check& check = {}) {
    auto response = rest_.Do(request);
    // A failed Do is handed to mapError, so only a successful response reaches the checks below.
    if (!response) return Fail(mapError(std::move(response.error())));
    const std::string contentType = http::HeaderGet(response->headers, "Content-Type");
    auto unexpected = [&](std::string reason) {
      return Fail(http::NewUnexpectedAnswerError(url, response->statusCode, contentType, std::move(reason)));
    };
    // The content type is checked before the body, so a successful HTML page is refused even if
    // its text would parse.
    if (!http::IsJSONContentType(contentType)) return unexpected("the body is not JSON");
    auto answer = rest::DecodeFirstValue(response->body);
    if (!answer) return unexpected(answer.error().message);
    if (check) {
      // The check runs on the already decoded answer, and its message becomes the reason in the
      // unexpected-answer error.
      if (auto fits = check(*answer); !fits) return unexpected(fits.error().message);
    }
    return std::move(*answer);
  }

  Config config_;
  rest::Client rest_;
};

}  // namespace

std::unique_ptr<Interface> NewClient(Config config, rest::Client client) {
  // The parameter named client hides the class of the same name, so the elaborated "class client"
  // is needed to name the type.
  return std::make_unique<class client>(std::move(config), std::move(client));
}

}  // namespace monitoring::sdk::authentication::iam
