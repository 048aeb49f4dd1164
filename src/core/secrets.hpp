#pragma once
// Masking of secrets in texts that are logged: request and response dumps
// and the HTTP trace. Every function leaves everything but the secret values
// byte for byte as it was, so a masked dump still reads like the original.

#include <string>
#include <string_view>

// kMaskedValue, MaskTokens and the final filter of every text, MaskSecrets.
#include "base/held_secrets.hpp"

namespace monitoring::core {

// Whether a JSON key, form field, query parameter or header names a secret:
// apikey, api_key, passcode, password, anything ending in "token" or
// "secret" (access_token, refresh_token, client_secret ...), letter case
// ignored; for headers also Authorization, Proxy-Authorization and cookies.
bool IsSecretName(std::string_view name);
bool IsSecretHeader(std::string_view name);

// "Bearer abc" -> "Bearer [REDACTED]": the scheme stays readable.
std::string MaskAuthorizationValue(std::string_view value);
// The string (or bare) values of secret keys in JSON text, keys compared as
// a JSON reader decodes them ("refresh_\u0074oken" is refresh_token). An
// unterminated secret value (a cut body) is masked to the end. A string value
// whose escapes spell a secret this run holds (see base/held_secrets.hpp) is
// masked as well.
std::string MaskJSONSecrets(std::string_view text);
// The values of secret fields of a form-encoded text ("a=1&password=x").
std::string MaskFormSecrets(std::string_view text);
// The password of the user information, secret query parameters and web
// tokens.
std::string MaskURL(std::string_view url);

// A header's value as a log shows it: an Authorization or
// Proxy-Authorization value keeps its scheme, the value of any other secret
// header is masked whole, and any other value has its web tokens masked.
std::string MaskHeaderValue(std::string_view name, std::string_view value);
// A body as a log shows it: the secret fields of a form-encoded body (by
// its content type, in any letter case), else the secret keys of JSON text,
// then every secret the run holds and every web token.
std::string MaskBodySecrets(std::string_view contentType, std::string_view body);

}  // namespace monitoring::core
