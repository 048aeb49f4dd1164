#pragma once
// Reading the members of a service's JSON object into typed fields the way
// the token services' answers are read: keys match exactly or, failing that,
// ignoring letter case; an absent or null member leaves the field alone; a
// member of the wrong type is a decoding error (kind Decode).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "base/error.hpp"
#include "sdk/configuration/time.hpp"

namespace monitoring::sdk::authentication {

// The body parsed as JSON, or nothing when it is not JSON (error bodies of
// the token services may be HTML or plain text).
std::optional<nlohmann::json> ParseBody(const std::string& body);

const nlohmann::json* FindMember(const nlohmann::json& object, std::string_view key);

// A record must be a JSON object (null leaves it empty).
Status ExpectObject(const nlohmann::json& value, std::string_view record);
Status ReadString(const nlohmann::json& object, std::string_view key, std::string& out);
Status ReadInt64(const nlohmann::json& object, std::string_view key, std::int64_t& out);
// Whole seconds since the Unix epoch as a JSON integer (null counts as 0),
// read as that instant in local time.
Status ReadUnixTime(const nlohmann::json& object, std::string_view key, configuration::Time& out);

// "Basic " + base64(id:secret), standard alphabet with padding.
std::string BasicAuthorization(std::string_view id, std::string_view secret);

}  // namespace monitoring::sdk::authentication
