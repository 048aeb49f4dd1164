/*
 * Builds the typed token-service errors and decides which failures are refusals of the refresh
 * token. Each constructor formats a translated text with printable copies of its inputs, while the
 * payload keeps the inputs as given. IsRefusal first trusts the error kind, then falls back to
 * parsing an error response body for an OAuth invalid_grant.
 */
#include "sdk/authentication/token_errors.hpp"

#include <nlohmann/json.hpp>

#include "sdk/i18n/i18n.hpp"
#include "sdk/rest/error_response.hpp"
#include "text/json_parse.hpp"
#include "text/visible.hpp"

namespace monitoring::sdk::authentication {

using sdk::i18n::T;

Error NewInvalidTokenError(std::string description) {
  // Only the displayed text goes through text::Visible. The payload keeps the original
  // description, so callers matching on it see it unchanged.
  std::string text = T("Invalid token: ") + text::Visible(description);
  return Error(std::move(text), ErrorKind::InvalidToken, InvalidTokenError{std::move(description)});
}

Error NewRefreshTokenExpiryError(std::string description) {
  // Unlike the other constructors, this one adds no translated prefix: the text is the description
  // alone.
  std::string text = text::Visible(description);
  return Error(std::move(text), ErrorKind::RefreshTokenExpired, RefreshTokenExpiryError{std::move(description)});
}

Error NewServerError(int statusCode, std::string errorCode, std::string description) {
  // The placeholders are filled by name from the map. The status code is passed as a number, and
  // the two strings are made visible first.
  std::string text =
      T("Remote server error. Status code: {{.StatusCode}}, error code: {{.ErrorCode}}, message: {{.Message}}",
        {{"StatusCode", statusCode}, {"ErrorCode", text::Visible(errorCode)}, {"Message", text::Visible(description)}});
  return Error(std::move(text), ErrorKind::ServerError,
               ServerError{statusCode, std::move(errorCode), std::move(description)});
}

Error NewExternalAuthenticationError(std::string errorCode, std::string errorMessage) {
  std::string text = T("External authentication failed. Error code: {{.ErrorCode}}, message: {{.Message}}",
                       {{"ErrorCode", text::Visible(errorCode)}, {"Message", text::Visible(errorMessage)}});
  return Error(std::move(text), ErrorKind::ExternalAuthentication,
               ExternalAuthenticationError{std::move(errorCode), std::move(errorMessage)});
}

namespace {

// Returns false when the body does not parse, is not a JSON object, or has no string error member.
// Only the exact lowercase invalid_grant matches.
bool isOAuthInvalidGrant(const std::string& body) {
  const auto parsed = text::ParseJSON(body);
  if (!parsed || !parsed->is_object()) return false;
  const nlohmann::json& document = *parsed;
  const auto error = document.find("error");
  return error != document.end() && error->is_string() && error->get<std::string>() == "invalid_grant";
}

}  // namespace

bool IsRefusal(const Error& error) {
  // A wrong client secret (401), a request the service finds incomplete
  // (400) or any answer it does not explain is not the refresh token's
  // fault: logging in again would not mend it.
  if (error.kind == ErrorKind::InvalidToken || error.kind == ErrorKind::RefreshTokenExpired) return true;
  // Other error responses count only when their body names invalid_grant. An error that is not an
  // error response at all, such as a failed connection, gives false.
  if (const auto* response = rest::AsErrorResponse(error)) return isOAuthInvalidGrant(response->Message);
  return false;
}

}  // namespace monitoring::sdk::authentication
