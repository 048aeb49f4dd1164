#pragma once
// Small encodings and digests the sandbox's tokens and fingerprints are made of.
#include <optional>
#include <string>
#include <string_view>

namespace monitoring::sandbox {

// Unpadded URL-safe base64, the alphabet of JWT segments.
std::string Base64UrlEncode(std::string_view bytes);
// Rejects padding and characters outside the URL-safe alphabet.
std::optional<std::string> Base64UrlDecode(std::string_view text);
// Standard padded base64 (HTTP Basic credentials).
std::string Base64Encode(std::string_view bytes);
std::optional<std::string> Base64Decode(std::string_view text);

std::string HmacSha256(std::string_view key, std::string_view message);
// A short, stable stand-in for a secret: "sha256:" and 16 hex digits of its digest.
// Lets recorded requests show which credential was sent without storing it.
std::string Fingerprint(std::string_view secret);
// Random bytes as lower-case hex, from the system's secure generator.
std::string RandomHex(std::size_t bytes);
bool ConstantTimeEquals(std::string_view a, std::string_view b);

}  // namespace monitoring::sandbox
