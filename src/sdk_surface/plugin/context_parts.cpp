/*
 * Supplies the SDK surface's two context parts as plain function pointers. One opens the plugin
 * configuration store at a given path; the other exchanges a refresh token at a UAA endpoint for a
 * new access token.
 */
#include "sdk_surface/plugin/context_parts.hpp"

#include "http/curl_transport.hpp"
#include "sdk/rest/client.hpp"
#include "sdk_surface/authentication/uaa/uaa.hpp"
#include "sdk_surface/plugin/plugin_config.hpp"

namespace monitoring::sdk::plugin {
namespace {

std::unique_ptr<PluginConfig> openStore(std::string path) { return NewPluginConfig(std::move(path)); }

Result<UAARenewal> renewUAA(const std::string& authenticationEndpoint, const std::string& refreshToken) {
  namespace uaa = authentication::uaa;
  // A program of its own, with a transport of its own.
  auto client = uaa::NewClient(uaa::DefaultConfig(authenticationEndpoint),
                               rest::NewClient(std::make_shared<http::CurlTransport>()));
  auto token = client->GetToken(uaa::RefreshTokenRequest(refreshToken));
  if (!token) return Fail(token.error());
  // Joins type and access token with one space, so "bearer" and "abc" give "bearer abc", and
  // passes back the server's new refresh token; a failed request returns its error as it came.
  return UAARenewal{token->TokenType + " " + token->AccessToken, token->RefreshToken};
}

}  // namespace

SurfaceParts FullSurfaceParts() { return {.OpenPluginConfig = &openStore, .RenewUAAToken = &renewUAA}; }

}  // namespace monitoring::sdk::plugin
