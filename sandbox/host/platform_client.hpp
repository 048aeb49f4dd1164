#pragma once
// The stand-in host's few calls to the platform: the IAM API-key and
// refresh-token grants and the resource group listing, over HTTPS with the
// certificate checked against SSL_CERT_FILE (or the system store).
#include <string>

#include <nlohmann/json.hpp>

#include "base/error.hpp"

namespace monitoring::sandbox::host {

struct TokenPair {
  std::string type;
  std::string access;
  std::string refresh;
};

class PlatformClient {
 public:
  // `base_url`: https://host[:port], as IAM_ENDPOINT gives it.
  static Result<PlatformClient> Create(const std::string& base_url);

  Result<TokenPair> LoginWithApiKey(const std::string& api_key) const;
  Result<TokenPair> Refresh(const std::string& refresh_token) const;
  // The "resources" of GET /v2/resource_groups; an expired token is an ErrorKind::Authentication error.
  Result<nlohmann::json> ResourceGroups(const std::string& access_token) const;

 private:
  Result<TokenPair> grant(const std::string& form) const;

  std::string host_;
  int port_ = 443;
  std::string prefix_;
};

// The claims of a JWT, read without checking the signature; an empty object when unreadable.
nlohmann::json TokenClaims(const std::string& token);

}  // namespace monitoring::sandbox::host
