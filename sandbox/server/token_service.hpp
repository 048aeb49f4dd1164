#pragma once
// The IAM stand-in: grants access tokens for an API key or a refresh token,
// and checks the bearer tokens every other service receives.
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "platform_store.hpp"

namespace monitoring::sandbox {

inline constexpr const char* kApiKeyGrant = "urn:corvan:params:oauth:grant-type:apikey";

struct TokenSettings {
  std::string issuer;
  std::int64_t access_ttl = 3600;
  std::int64_t refresh_ttl = 30 * 24 * 3600;
  // Empty: any client secret is accepted for the client id "qv".
  std::string client_secret;
};

// An IAM refusal: HTTP status and the IAM error document.
struct IamRefusal {
  int status;
  nlohmann::json body;
};

class TokenService {
 public:
  TokenService(const PlatformStore& store, TokenSettings settings);

  // Handles POST /identity/token: `authorization` is the Basic header,
  // `form` the decoded form fields.
  std::expected<nlohmann::json, IamRefusal> Grant(const std::string& authorization,
                                                  const std::map<std::string, std::string>& form);
  // Issues a token pair for a user with the given lifetimes (negative: already expired).
  nlohmann::json Issue(const User& user, std::int64_t access_ttl, std::int64_t refresh_ttl,
                       const std::string& grant_type);
  // Checks an "Authorization: Bearer ..." value; answers the claims or the refusal text.
  std::expected<nlohmann::json, std::string> CheckBearer(const std::string& authorization) const;

 private:
  struct RefreshGrant {
    std::string iam_id;
    std::int64_t expires_at;
  };

  std::optional<IamRefusal> checkClient(const std::string& authorization) const;

  const PlatformStore& store_;
  TokenSettings settings_;
  std::string signing_key_;
  mutable std::mutex mutex_;
  std::map<std::string, RefreshGrant> refresh_tokens_;
};

}  // namespace monitoring::sandbox
