#pragma once
// The expiry of the IAM access token as the host stores it: the token type, one
// blank and a JWT ("Bearer eyJ...").

#include <cstdint>
#include <string>
#include <string_view>

namespace monitoring::sdk::session {

// Removes, case-insensitively, everything up to and including the last
// "bearer " of each line; text without the word comes back unchanged.
std::string TrimBearer(std::string_view token);

// True when the token must be renewed before a command runs: unreadable
// (not three parts, header not a JSON object, claims not readable), without a
// numeric non-zero "exp", or expiring within 600 seconds. The signature is
// not checked: the services verify tokens, the plugin only reads the expiry.
bool IsTokenExpired(std::string_view token);
// The same decision against a given current time in seconds since the epoch.
bool IsTokenExpired(std::string_view token, std::int64_t nowUnixSeconds);

// The renewal margin in seconds.
inline constexpr std::int64_t kTokenExpiryMarginSeconds = 600;

}  // namespace monitoring::sdk::session
