/*
 * Parses token-service bodies as JSON and reads named members into typed fields, each reader
 * returning a Status so callers can chain reads and stop at the first wrong type. FindMember is
 * the one lookup every reader shares: the exact key first, then a case-insensitive match.
 * BasicAuthorization builds the Authorization header value by base64-encoding id:secret by hand.
 */
#include "sdk/authentication/answer_fields.hpp"

#include <limits>

#include "text/ascii.hpp"
#include "text/json_parse.hpp"

namespace monitoring::sdk::authentication {

std::optional<nlohmann::json> ParseBody(const std::string& body) {
  auto doc = text::ParseJSON(body);
  // A body that is not JSON gives nullopt rather than an error, so callers can fall back to the
  // failure they already hold.
  if (!doc) return std::nullopt;
  return std::move(*doc);
}
namespace {

// For example, a number under accessToken read as a string gives "json: cannot unmarshal number
// into field accessToken of type string".
Error typeError(std::string_view key, const nlohmann::json& value, std::string_view want) {
  return Error("json: cannot unmarshal " + std::string(value.type_name()) + " into field " + std::string(key) +
                   " of type " + std::string(want),
               ErrorKind::Decode);
}

}  // namespace

const nlohmann::json* FindMember(const nlohmann::json& object, std::string_view key) {
  if (!object.is_object()) return nullptr;
  // An exact match wins even when another key differs only in case. The fold scan returns the
  // first match in iteration order, which for nlohmann::json objects is sorted key order.
  if (auto it = object.find(std::string(key)); it != object.end()) return &*it;
  for (auto it = object.begin(); it != object.end(); ++it) {
    if (text::EqualFoldAscii(it.key(), key)) return &it.value();
  }
  return nullptr;
}

Status ExpectObject(const nlohmann::json& value, std::string_view record) {
  // Null passes, so a missing record reads as empty, just as the readers leave absent fields
  // alone.
  if (value.is_object() || value.is_null()) return {};
  return Fail("json: cannot unmarshal " + std::string(value.type_name()) + " into " + std::string(record),
              ErrorKind::Decode);
}

Status ReadString(const nlohmann::json& object, std::string_view key, std::string& out) {
  const auto* member = FindMember(object, key);
  if (member == nullptr || member->is_null()) return {};
  if (!member->is_string()) return Fail(typeError(key, *member, "string"));
  out = member->get<std::string>();
  return {};
}

Status ReadInt64(const nlohmann::json& object, std::string_view key, std::int64_t& out) {
  const auto* member = FindMember(object, key);
  if (member == nullptr || member->is_null()) return {};
  // Integers above the int64 maximum are held as unsigned, and get<int64_t> would wrap them, so
  // they are refused first. Smaller unsigned values also count as is_number_integer and pass on to
  // the read.
  if (member->is_number_unsigned() &&
      member->get<std::uint64_t>() > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
    return Fail(typeError(key, *member, "int64"));
  }
  // Floats such as 1.5, strings and booleans fail here.
  if (!member->is_number_integer()) return Fail(typeError(key, *member, "int64"));
  out = member->get<std::int64_t>();
  return {};
}

Status ReadUnixTime(const nlohmann::json& object, std::string_view key, configuration::Time& out) {
  const auto* member = FindMember(object, key);
  // An absent member leaves out unchanged, but null skips the read and leaves seconds at 0, so out
  // becomes the epoch in local time.
  if (member == nullptr) return {};
  std::int64_t seconds = 0;
  if (!member->is_null()) {
    // The read goes back through ReadInt64 by key, so it gets the same lookup and range checks.
    if (auto ok = ReadInt64(object, key, seconds); !ok) return ok;
  }
  out = configuration::Time::FromUnixLocal(seconds);
  return {};
}

std::string BasicAuthorization(std::string_view id, std::string_view secret) {
  static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string in = std::string(id) + ":" + std::string(secret);
  std::string out = "Basic ";
  std::size_t i = 0;
  // Each full 3-byte group becomes 4 characters. For "ab:c" (4 bytes) the loop encodes "ab:" and
  // stops with i at 3.
  for (; i + 2 < in.size(); i += 3) {
    unsigned v = (static_cast<unsigned char>(in[i]) << 16) | (static_cast<unsigned char>(in[i + 1]) << 8) |
                 static_cast<unsigned char>(in[i + 2]);
    out += {kAlphabet[v >> 18], kAlphabet[(v >> 12) & 63], kAlphabet[(v >> 6) & 63], kAlphabet[v & 63]};
  }
  // One leftover byte gives two characters and "==", and two leftover bytes give three characters
  // and one "=". With "ab:c", i+1 equals 4, so "c" becomes two characters plus "==".
  if (i + 1 == in.size()) {
    unsigned v = static_cast<unsigned char>(in[i]) << 16;
    out += {kAlphabet[v >> 18], kAlphabet[(v >> 12) & 63], '=', '='};
  } else if (i + 2 == in.size()) {
    unsigned v = (static_cast<unsigned char>(in[i]) << 16) | (static_cast<unsigned char>(in[i + 1]) << 8);
    out += {kAlphabet[v >> 18], kAlphabet[(v >> 12) & 63], kAlphabet[(v >> 6) & 63], '='};
  }
  return out;
}

}  // namespace monitoring::sdk::authentication
