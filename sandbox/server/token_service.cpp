/*
 * Issues and checks the sandbox's IAM tokens. Grant first checks the Basic client credentials,
 * then serves API-key and refresh-token grants, both through Issue. Issue signs a JWT with a
 * random key made at construction and records the new refresh token with its expiry. CheckBearer
 * verifies tokens with that same per-instance key. Refresh tokens are the only mutable state and
 * are guarded by mutex_; the store is only read.
 */
#include "token_service.hpp"

#include <strings.h>

#include "crypto_text.hpp"
#include "jwt.hpp"

namespace monitoring::sandbox {
namespace {

std::expected<nlohmann::json, IamRefusal> refuse(int status, const std::string& code, const std::string& message) {
  // Each refusal carries a fresh random request id in its context.
  return std::unexpected(IamRefusal{
      status, {{"errorCode", code}, {"errorMessage", message}, {"context", {{"requestId", RandomHex(8)}}}}});
}

// A missing key reads as an empty string.
std::string field(const std::map<std::string, std::string>& form, const std::string& key) {
  auto it = form.find(key);
  return it == form.end() ? "" : it->second;
}

}  // namespace

TokenService::TokenService(const PlatformStore& store, TokenSettings settings)
    : store_(store), settings_(std::move(settings)), signing_key_(RandomHex(32)) {}

std::optional<IamRefusal> TokenService::checkClient(const std::string& authorization) const {
  auto refusal = [](const std::string& message) {
    return IamRefusal{401, {{"errorCode", "QVNIM0309E"}, {"errorMessage", message}}};
  };
  // The "Basic " prefix is case-sensitive. The decoded text is split at its first colon, so the
  // secret may itself contain colons; the client id must equal the fixed literal.
  if (authorization.rfind("Basic ", 0) != 0) return refusal("Client authentication is required");
  auto decoded = Base64Decode(authorization.substr(6));
  if (!decoded) return refusal("Client credentials are not valid base64");
  auto colon = decoded->find(':');
  if (colon == std::string::npos || decoded->substr(0, colon) != "qv") return refusal("Unknown client id");
  // An empty configured secret accepts any secret, but a colon is still required. A configured
  // secret is compared in constant time.
  if (!settings_.client_secret.empty() &&
      !ConstantTimeEquals(decoded->substr(colon + 1), settings_.client_secret)) {
    return refusal("Client secret does not match");
  }
  return std::nullopt;
}

std::expected<nlohmann::json, IamRefusal> TokenService::Grant(const std::string& authorization,
                                                              const std::map<std::string, std::string>& form) {
  if (auto refusal = checkClient(authorization)) return std::unexpected(*refusal);
  std::string grant = field(form, "grant_type");
  if (grant == kApiKeyGrant) {
    auto user = store_.UserByApiKey(field(form, "apikey"));
    if (!user) return refuse(400, "QVNIM0415E", "Provided API key could not be found");
    return Issue(*user, settings_.access_ttl, settings_.refresh_ttl, grant);
  }
  if (grant == "refresh_token") {
    std::string token = field(form, "refresh_token");
    std::optional<RefreshGrant> found;
    {
      // The lock is held only for the lookup and released before Issue, which takes it again to
      // store the new token.
      std::lock_guard lock(mutex_);
      auto it = refresh_tokens_.find(token);
      if (it != refresh_tokens_.end()) found = it->second;
    }
    if (!found) return refuse(400, "QVNIM0407E", "Provided refresh token is invalid");
    // A token whose expiry equals the current second is already refused. A redeemed token is not
    // removed, so it can be redeemed again until it expires, while each grant adds a new one.
    if (found->expires_at <= UnixNow()) return refuse(400, "QVNIM0408E", "The refresh token has expired");
    auto user = store_.UserByIamId(found->iam_id);
    if (!user) return refuse(400, "QVNIM0407E", "Provided refresh token is invalid");
    return Issue(*user, settings_.access_ttl, settings_.refresh_ttl, grant);
  }
  return refuse(400, "QVNIM0003E", "Unsupported grant type: " + grant);
}

nlohmann::json TokenService::Issue(const User& user, std::int64_t access_ttl, std::int64_t refresh_ttl,
                                   const std::string& grant_type) {
  // exp is iat plus access_ttl: with now 1000 and a ttl of 3600, exp is 4600. The answer gives the
  // same time both as expires_in (relative) and as expiration (absolute).
  std::int64_t now = UnixNow();
  nlohmann::json claims = {
      {"iam_id", user.iam_id},
      {"id", user.iam_id},
      {"realmid", "CorvanID"},
      {"identifier", user.iam_id},
      {"name", user.name},
      {"email", user.email},
      {"sub", user.email},
      {"sub_type", "user"},
      {"account", {{"bss", user.account_id}, {"valid", true}}},
      {"iat", now},
      {"exp", now + access_ttl},
      {"iss", settings_.issuer},
      {"grant_type", grant_type},
      {"scope", "corvan openid"},
      {"client_id", "qv"},
      // A random id keeps two tokens issued in the same second distinct.
      {"jti", RandomHex(8)},
  };
  std::string refresh = RandomHex(24);
  {
    std::lock_guard lock(mutex_);
    refresh_tokens_[refresh] = RefreshGrant{user.iam_id, now + refresh_ttl};
  }
  return nlohmann::json{{"access_token", SignJwt(claims, signing_key_)},
                        {"refresh_token", refresh},
                        {"token_type", "Bearer"},
                        {"expires_in", access_ttl},
                        {"expiration", now + access_ttl},
                        {"scope", "corvan openid"}};
}

std::expected<nlohmann::json, std::string> TokenService::CheckBearer(const std::string& authorization) const {
  // Unlike the Basic check, the scheme here is matched case-insensitively.
  if (authorization.size() < 7 || strncasecmp(authorization.c_str(), "Bearer ", 7) != 0) {
    return std::unexpected(std::string("A bearer token is required"));
  }
  auto claims = VerifyJwt(authorization.substr(7), signing_key_, UnixNow());
  if (!claims) return std::unexpected(claims.error().message);
  // A validly signed token is still refused unless account is an object with a string bss; a
  // missing bss reads as null and fails.
  if (!claims->contains("account") || !(*claims)["account"].is_object() ||
      !(*claims)["account"].value("bss", nlohmann::json()).is_string()) {
    return std::unexpected(std::string("The token names no account"));
  }
  return *claims;
}

}  // namespace monitoring::sandbox
