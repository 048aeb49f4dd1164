#include "sdk/session/renewal.hpp"

#include <algorithm>
#include <cctype>
#include <ctime>

#include "sdk/authentication/token_errors.hpp"
#include "sdk/rest/client.hpp"
#include "sdk/session/expiry.hpp"
#include "text/ascii.hpp"

namespace monitoring::sdk::session {
namespace {

// RFC 6750's b64token alphabet, which holds base64url, base64 and the dots
// between the parts of a JSON web token.
bool IsTokenCharacter(unsigned char c) {
  return std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~' || c == '+' || c == '/' || c == '=';
}

Status Unusable(std::string reason) {
  // The reason names what is wrong, never the value: it may be a secret.
  return Fail("the token service's answer is not usable: " + std::move(reason), ErrorKind::Decode);
}

Status CheckAccessToken(const std::string& token, std::int64_t now) {
  if (token.empty()) return Unusable("it holds no access_token");
  if (!std::all_of(token.begin(), token.end(), [](unsigned char c) { return IsTokenCharacter(c); })) {
    return Unusable("its access_token holds a character outside the token alphabet");
  }
  // Judged by the same reader as the expiry check of the next run: an answer
  // that run could not read would be renewed again at every start.
  const auto exp = TokenExpiry(token);
  if (!exp) {
    switch (exp.error()) {
      case ExpiryFault::NotThreeParts: return Unusable("its access_token is not a JSON web token of three parts");
      case ExpiryFault::Header: return Unusable("the header of its access_token does not decode");
      case ExpiryFault::Claims: return Unusable("the claims of its access_token do not decode");
      case ExpiryFault::Missing: return Unusable("its access_token has no expiry");
    }
  }
  if (*exp <= static_cast<double>(now)) return Unusable("its access_token has already expired");
  return {};
}

Result<RenewedToken> renew(IAMSessionStore& store, const authentication::iam::Config& config,
                           const std::shared_ptr<http::Transport>& transport, bool mayAdopt) {
  namespace iam = authentication::iam;
  auto client = iam::NewClient(config, rest::NewClient(transport));
  // The renewal may take a while; the host can log out or in meanwhile.
  // The new tokens are stored only onto the login they were renewed from.
  const std::string renewedFrom = store.IAMRefreshToken();
  auto token = client->GetToken(iam::RefreshTokenRequest(renewedFrom));
  if (!token) {
    // A service that rotates refresh tokens refuses the one another run
    // has just renewed from; that run stored its new pair, which serves
    // this run too.
    if (mayAdopt && authentication::IsRefusal(token.error()) && store.AdoptStoredIAMSession(renewedFrom)) {
      if (!IsTokenExpired(store.IAMToken())) return RenewedToken{store.IAMToken(), {}};
      return renew(store, config, transport, false);
    }
    return Fail(token.error());
  }
  // Nothing of an answer that could not be used to log in reaches the host
  // file: the stored session stays as it was and a new login mends it.
  if (auto usable = CheckRenewal(*token, std::time(nullptr)); !usable) return Fail(usable.error());
  std::string text = (token->TokenType.empty() ? std::string("Bearer") : token->TokenType) + " " + token->AccessToken;
  // A service that does not rotate the refresh token leaves it out: the one renewed from stays.
  const std::string& refresh = token->HasRefreshToken ? token->RefreshToken : renewedFrom;
  const auto stored = store.StoreRenewedIAMTokens(renewedFrom, text, refresh);
  if (stored.outcome == RenewedSession::LoggedOut) return Fail(SessionEndedError());
  return RenewedToken{std::move(text), stored.notSavedReason};
}

}  // namespace

Status CheckRenewal(const authentication::iam::Token& token, std::int64_t nowUnixSeconds) {
  if (auto ok = CheckAccessToken(token.AccessToken, nowUnixSeconds); !ok) return ok;
  if (!token.TokenType.empty() && !text::EqualFoldAscii(token.TokenType, "Bearer")) {
    return Unusable("its token_type is not Bearer");
  }
  if (token.HasRefreshToken) {
    if (token.RefreshToken.empty()) return Unusable("its refresh_token is empty");
    if (std::any_of(token.RefreshToken.begin(), token.RefreshToken.end(),
                    [](unsigned char c) { return c < 0x20 || c == 0x7F; })) {
      return Unusable("its refresh_token holds a control character");
    }
  }
  return {};
}


Error SessionEndedError() {
  return Error("the session ended while its token was renewed", ErrorKind::Authentication, SessionEnded{});
}

bool IsSessionEnded(const Error& error) { return std::any_cast<SessionEnded>(&error.payload) != nullptr; }

Result<RenewedToken> RenewIAMSession(IAMSessionStore& store, const std::string& endpoint,
                                     std::shared_ptr<http::Transport> transport, const std::string& clientSecret) {
  auto config = authentication::iam::DefaultConfig(endpoint);
  if (!clientSecret.empty()) config.ClientSecret = clientSecret;
  return renew(store, config, transport, true);
}

}  // namespace monitoring::sdk::session
