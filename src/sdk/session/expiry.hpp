#pragma once
// The expiry of the IAM access token as the host stores it: the token type, one
// blank and a JWT ("Bearer eyJ...").

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

namespace monitoring::sdk::session {

// Removes, case-insensitively, everything up to and including the last
// "bearer " of each line; text without the word comes back unchanged.
std::string TrimBearer(std::string_view token);

// Why a token's expiry could not be read.
enum class ExpiryFault {
  NotThreeParts,
  Header,   // the header does not decode as a JSON object
  Claims,   // the claims do not decode as a JSON object
  Missing,  // no "exp", or one that is not a JSON number
};

// The "exp" claim of a bare JSON web token, as written (seconds since the
// epoch, fractions kept): the token has three dot-separated parts whose
// header and claims decode (base64url, padding optional) as JSON objects.
// The signature is not checked: the services verify tokens, the plugin only
// reads when they expire. The one reader of a token's expiry: both when to
// renew and whether a renewal answer can be stored are judged by it.
std::expected<double, ExpiryFault> TokenExpiry(std::string_view jwt);

// True when the token must be renewed before a command runs: unreadable
// (not three parts, header not a JSON object, claims not readable), without a
// numeric non-zero "exp", or expiring within 600 seconds.
bool IsTokenExpired(std::string_view token);
// The same decision against a given current time in seconds since the epoch.
bool IsTokenExpired(std::string_view token, std::int64_t nowUnixSeconds);

// The renewal margin in seconds.
inline constexpr std::int64_t kTokenExpiryMarginSeconds = 600;

}  // namespace monitoring::sdk::session
