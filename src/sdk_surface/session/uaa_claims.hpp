#pragma once
// What the Cloud Foundry side knows about its logged-in user, read from the
// claims of its stored (UAA) access token; signatures are not checked.

#include <string>
#include <string_view>

#include "sdk/configuration/unix_time.hpp"

namespace monitoring::sdk::session {

struct UAATokenInfo {
  std::string Username;
  std::string Email;
  std::string UserGUID;
  configuration::UnixTime Expiry;
  configuration::UnixTime IssueAt;
  friend bool operator==(const UAATokenInfo&, const UAATokenInfo&) = default;
};

// The claims, or the empty record when anything fails to decode.
UAATokenInfo NewUAATokenInfo(std::string_view token);

// Whether two stored UAA access tokens belong to the same user.
bool SameUAAUser(std::string_view a, std::string_view b);

}  // namespace monitoring::sdk::session
