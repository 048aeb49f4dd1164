/*
 * Talks HTTPS to the platform's identity and resource services. Create splits a base URL into
 * host, port and path prefix once; each call then opens a fresh SSLClient through connect, so no
 * connection is shared between calls. LoginWithApiKey and Refresh only build different form bodies
 * for the shared grant, which posts them with Basic client credentials and turns the JSON answer
 * into a TokenPair. Failures carry an ErrorKind and a message from describe, which prefers the
 * server's own error text. TokenClaims decodes a JWT payload locally, without any request.
 */
#include "platform_client.hpp"

#include <httplib.h>

#include <cstdlib>

#include "server/crypto_text.hpp"
#include "server/token_service.hpp"

namespace monitoring::sandbox::host {
namespace {

// A non-empty SSL_CERT_FILE is handed to the client as its CA path; certificate verification is on
// either way, with a 10-second connect limit and a 30-second read limit.
std::unique_ptr<httplib::SSLClient> connect(const std::string& host, int port) {
  auto client = std::make_unique<httplib::SSLClient>(host, port);
  const char* ca = std::getenv("SSL_CERT_FILE");
  if (ca != nullptr && *ca != '\0') client->set_ca_cert_path(ca);
  client->enable_server_certificate_verification(true);
  client->set_connection_timeout(10);
  client->set_read_timeout(30);
  return client;
}

// An unset or empty MONITORING_IAM_CLIENT_SECRET falls back to the built-in value.
std::string clientSecret() {
  const char* secret = std::getenv("MONITORING_IAM_CLIENT_SECRET");
  return secret != nullptr && *secret != '\0' ? secret : "qs";
}

// Picks the most specific text. No answer gives the transport error. A JSON object with
// errorMessage gives that message with its errorCode in brackets. A non-empty errors array gives
// the first entry's message. Anything else gives only the status, e.g. "the platform answered
// 503".
std::string describe(const httplib::Result& result) {
  if (!result) return "cannot reach the platform: " + httplib::to_string(result.error());
  auto body = nlohmann::json::parse(result->body, nullptr, false);
  if (body.is_object()) {
    if (body.contains("errorMessage")) return body.value("errorMessage", "") + " (" + body.value("errorCode", "") + ")";
    if (body.contains("errors") && body["errors"].is_array() && !body["errors"].empty()) {
      return body["errors"][0].value("message", "");
    }
  }
  return "the platform answered " + std::to_string(result->status);
}

}  // namespace

Result<PlatformClient> PlatformClient::Create(const std::string& base_url) {
  constexpr std::string_view scheme = "https://";
  if (!base_url.starts_with(scheme)) return Fail("the endpoint must be an https:// URL: " + base_url);
  std::string rest = base_url.substr(scheme.size());
  std::size_t slash = rest.find('/');
  std::string authority = rest.substr(0, slash);
  PlatformClient client;
  client.prefix_ = slash == std::string::npos ? "" : rest.substr(slash);
  while (!client.prefix_.empty() && client.prefix_.back() == '/') client.prefix_.pop_back();
  // rfind takes the last colon, and only the text after it is read as the port.
  std::size_t colon = authority.rfind(':');
  client.host_ = authority.substr(0, colon);
  if (colon != std::string::npos) {
    try {
      client.port_ = std::stoi(authority.substr(colon + 1));
    } catch (const std::exception&) {
      return Fail("the endpoint has a bad port: " + base_url);
    }
  }
  if (client.host_.empty()) return Fail("the endpoint has no host: " + base_url);
  return client;
}

// No answer or any status other than 200 is an Authentication error; a 200 whose body lacks a
// string access_token is a Decode error. A missing token_type becomes Bearer and a missing
// refresh_token an empty string.
Result<TokenPair> PlatformClient::grant(const std::string& form) const {
  auto client = connect(host_, port_);
  httplib::Headers headers = {{"Authorization", "Basic " + Base64Encode("qv:" + clientSecret())},
                              {"Accept", "application/json"}};
  auto result = client->Post((prefix_ + "/identity/token").c_str(), headers, form,
                             "application/x-www-form-urlencoded");
  if (!result || result->status != 200) return Fail(describe(result), ErrorKind::Authentication);
  auto body = nlohmann::json::parse(result->body, nullptr, false);
  if (!body.is_object() || !body.value("access_token", nlohmann::json()).is_string()) {
    return Fail("the token service answered something that is not a token", ErrorKind::Decode);
  }
  return TokenPair{body.value("token_type", "Bearer"), body.value("access_token", ""),
                   body.value("refresh_token", "")};
}

// Both values are percent-encoded, so an API key containing '&' or '=' cannot break the form body.
Result<TokenPair> PlatformClient::LoginWithApiKey(const std::string& api_key) const {
  return grant("grant_type=" + httplib::detail::encode_query_param(kApiKeyGrant) +
               "&apikey=" + httplib::detail::encode_query_param(api_key) + "&response_type=cloud_iam");
}

Result<TokenPair> PlatformClient::Refresh(const std::string& refresh_token) const {
  return grant("grant_type=refresh_token&refresh_token=" + httplib::detail::encode_query_param(refresh_token) +
               "&response_type=cloud_iam");
}

// A 401 is reported as Authentication so that an expired token can be told apart from other
// failures, which are Network errors.
Result<nlohmann::json> PlatformClient::ResourceGroups(const std::string& access_token) const {
  auto client = connect(host_, port_);
  httplib::Headers headers = {{"Authorization", "Bearer " + access_token}, {"Accept", "application/json"}};
  auto result = client->Get((prefix_ + "/v2/resource_groups").c_str(), headers);
  if (result && result->status == 401) return Fail(describe(result), ErrorKind::Authentication);
  if (!result || result->status != 200) return Fail(describe(result), ErrorKind::Network);
  auto body = nlohmann::json::parse(result->body, nullptr, false);
  if (!body.is_object() || !body.value("resources", nlohmann::json()).is_array()) {
    return Fail("the resource manager answered something that is not a group list", ErrorKind::Decode);
  }
  return body["resources"];
}

// Takes the text between the first and second dot of header.payload.signature and
// base64url-decodes it. Fewer than two dots, a payload that does not decode, or one that does not
// parse as an object all give an empty object.
nlohmann::json TokenClaims(const std::string& token) {
  std::size_t first = token.find('.');
  std::size_t second = first == std::string::npos ? first : token.find('.', first + 1);
  if (second == std::string::npos) return nlohmann::json::object();
  auto payload = Base64UrlDecode(token.substr(first + 1, second - first - 1));
  if (!payload) return nlohmann::json::object();
  auto claims = nlohmann::json::parse(*payload, nullptr, false);
  return claims.is_object() ? claims : nlohmann::json::object();
}

}  // namespace monitoring::sandbox::host
