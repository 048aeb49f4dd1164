#pragma once
// Reading a record of claims from a stored access token, for the claim
// records of the session (claims.hpp) and of the SDK surface (the UAA
// token's). Internal to them.

#include <array>
#include <cstddef>
#include <string_view>
#include <type_traits>

#include "sdk/configuration/record_codec.hpp"
#include "sdk/configuration/unix_time.hpp"
#include "sdk/session/claims.hpp"
#include "text/jwt_claims.hpp"

// The time claims are the only place a UnixTime is read from a record (found
// by argument-dependent lookup from the field table). Claims are only ever
// read.
namespace monitoring::sdk::configuration {
Status Decode(UnixTime& out, const record_codec::OJson& v, const char* key);
inline Status Encode(const UnixTime&, const char*, record_codec::OJson&) { return {}; }
}  // namespace monitoring::sdk::configuration

// A null time claim counts as 0 seconds, not as "leave alone".
template <>
struct monitoring::sdk::configuration::record_codec::DecodesNull<monitoring::sdk::configuration::UnixTime>
    : std::true_type {};

namespace monitoring::sdk::session {

using ClaimJson = configuration::record_codec::OJson;

// The claims of `token` by the field table, or the empty record when
// anything fails to decode.
template <class Info, std::size_t N>
Info ReadClaims(std::string_view token, const std::array<configuration::record_codec::Field<Info>, N>& fields) {
  auto payload = decodeAccessToken(token);
  if (!payload || payload->empty()) return Info{};
  auto doc = text::ParseJwtObject(*payload);
  if (!doc) return Info{};
  Info info;
  if (!configuration::record_codec::DecodeObject<Info>(info, *doc, fields, "claims")) return Info{};
  return info;
}

}  // namespace monitoring::sdk::session
