#pragma once
// Renewing the host's IAM session: which renewal answer may be stored, what a
// refused refresh token may fall back on, and what the run goes on with.
// The token's expiry (when to renew) is in expiry.hpp, the claims in
// claims.hpp and the save onto the host file in renewed_save.hpp.

#include <cstdint>
#include <memory>
#include <string>

#include "base/error.hpp"
#include "http/http.hpp"
#include "sdk/authentication/iam/iam.hpp"
#include "sdk/session/renewed_save.hpp"

namespace monitoring::sdk::session {

// Whether a renewal answer can be stored: an access token made only of token
// characters that is a JSON web token whose claims decode and whose "exp"
// lies after `nowUnixSeconds`; a token type, when given, of Bearer in any
// letter case; a refresh token, when given, non-empty and free of control
// characters. Anything else is an error of kind Decode whose
// text names the fault but never a token.
Status CheckRenewal(const authentication::iam::Token& token, std::int64_t nowUnixSeconds);

// A renewed IAM access token ("<type> <token>"). NotSaved is empty when the
// host file holds the session this run goes on with; otherwise it says why
// the new tokens could not be saved there (they serve this run only).
struct RenewedToken {
  std::string Token;
  std::string NotSaved;
};

// The payload of the error a renewal returns when the host's session ended
// while the token was renewed (a logout, or a login of someone else): the
// command must stop as not logged in, not as a failed renewal.
struct SessionEnded {};
Error SessionEndedError();
bool IsSessionEnded(const Error& error);

// Renews the IAM session of `store` at the token service of `endpoint`, on
// `transport`: the refresh grant with the stored refresh token, the answer
// checked (CheckRenewal) before any of it is stored, then stored onto the
// login it was renewed from (StoreRenewedIAMTokens). When the service
// refuses the refresh token but the file holds another one of the same user
// and account by then (a run beside this one renewed first, from a service
// that rotates refresh tokens), that session is used instead, renewed once
// more if its access token is about to expire. When the host's session ended
// meanwhile, nothing is stored and the error is a SessionEndedError.
// A non-empty `clientSecret` replaces the built-in one of DefaultConfig.
Result<RenewedToken> RenewIAMSession(IAMSessionStore& store, const std::string& endpoint,
                                     std::shared_ptr<http::Transport> transport, const std::string& clientSecret = "");

}  // namespace monitoring::sdk::session
