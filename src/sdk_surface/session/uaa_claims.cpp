/*
 * Reads a UAA token's claims by mapping the five named JWT claims onto UAATokenInfo fields.
 */
#include "sdk_surface/session/uaa_claims.hpp"

#include <array>

#include "sdk/session/claims_reading.hpp"

namespace monitoring::sdk::session {
namespace {

using configuration::record_codec::F;

const std::array kUAAFields{
    F<UAATokenInfo, &UAATokenInfo::Username>("user_name"),
    F<UAATokenInfo, &UAATokenInfo::Email>("email"),
    F<UAATokenInfo, &UAATokenInfo::UserGUID>("user_id"),
    F<UAATokenInfo, &UAATokenInfo::Expiry>("exp"),
    F<UAATokenInfo, &UAATokenInfo::IssueAt>("iat"),
};

}  // namespace

UAATokenInfo NewUAATokenInfo(std::string_view token) { return ReadClaims<UAATokenInfo>(token, kUAAFields); }

// A token without a user_id claim never matches, so two such tokens are never the same user.
bool SameUAAUser(std::string_view a, std::string_view b) {
  const std::string user = NewUAATokenInfo(a).UserGUID;
  return !user.empty() && user == NewUAATokenInfo(b).UserGUID;
}

}  // namespace monitoring::sdk::session
