/*
 * Provides the text encodings and digests for tokens and credentials. One base64 encoder and one
 * decoder, each driven by an alphabet, serve both the standard and URL-safe forms. OpenSSL
 * supplies HMAC-SHA256, SHA-256 and random bytes, and secrets are compared through CRYPTO_memcmp.
 */
#include "crypto_text.hpp"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

#include <array>
#include <cstdlib>

namespace monitoring::sandbox {
namespace {

constexpr std::string_view kStd = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr std::string_view kUrl = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

std::string encode(std::string_view bytes, std::string_view alphabet, bool pad) {
  std::string out;
  // The padded length, an upper bound for both forms: 5 bytes reserve (7 / 3) * 4 = 8.
  out.reserve((bytes.size() + 2) / 3 * 4);
  std::size_t i = 0;
  // Each three bytes form a 24-bit value, cut into four 6-bit indexes at shifts 18, 12, 6 and 0.
  for (; i + 2 < bytes.size(); i += 3) {
    unsigned v = (unsigned char)bytes[i] << 16 | (unsigned char)bytes[i + 1] << 8 | (unsigned char)bytes[i + 2];
    for (int s = 18; s >= 0; s -= 6) out += alphabet[(v >> s) & 63];
  }
  // One leftover byte gives two characters and, when padded, "=="; two leftover bytes give three
  // characters and "=".
  std::size_t rest = bytes.size() - i;
  if (rest == 0) return out;
  unsigned v = (unsigned char)bytes[i] << 16;
  if (rest == 2) v |= (unsigned char)bytes[i + 1] << 8;
  out += alphabet[(v >> 18) & 63];
  out += alphabet[(v >> 12) & 63];
  if (rest == 2) out += alphabet[(v >> 6) & 63];
  if (pad) out.append(rest == 1 ? 2 : 1, '=');
  return out;
}

std::optional<std::string> decode(std::string_view text, std::string_view alphabet) {
  // Characters outside the alphabet map to -1, so "=" is refused here; Base64Decode strips padding
  // before calling this.
  std::array<int, 256> value{};
  value.fill(-1);
  for (std::size_t i = 0; i < alphabet.size(); ++i) value[(unsigned char)alphabet[i]] = (int)i;
  // A length of 4n+1 leaves a last group of 6 bits, too few for a byte.
  if (text.size() % 4 == 1) return std::nullopt;
  std::string out;
  unsigned acc = 0;
  int bits = 0;
  for (char c : text) {
    int v = value[(unsigned char)c];
    if (v < 0) return std::nullopt;
    acc = (acc << 6) | (unsigned)v;
    bits += 6;
    // A byte goes out as soon as eight bits are held. Two characters give 12 bits, which is one
    // byte, and the 4 spare bits are dropped.
    if (bits >= 8) {
      bits -= 8;
      out += (char)((acc >> bits) & 0xFF);
    }
  }
  return out;
}

}  // namespace

std::string Base64UrlEncode(std::string_view bytes) { return encode(bytes, kUrl, false); }
std::optional<std::string> Base64UrlDecode(std::string_view text) { return decode(text, kUrl); }
std::string Base64Encode(std::string_view bytes) { return encode(bytes, kStd, true); }

std::optional<std::string> Base64Decode(std::string_view text) {
  if (text.size() % 4 != 0) return std::nullopt;
  std::size_t end = text.size();
  while (end > 0 && text.size() - end < 2 && text[end - 1] == '=') --end;
  return decode(text.substr(0, end), kStd);
}

std::string HmacSha256(std::string_view key, std::string_view message) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  HMAC(EVP_sha256(), key.data(), (int)key.size(), reinterpret_cast<const unsigned char*>(message.data()),
       message.size(), digest, &length);
  return std::string(reinterpret_cast<char*>(digest), length);
}

std::string Fingerprint(std::string_view secret) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  EVP_Digest(secret.data(), secret.size(), digest, &length, EVP_sha256(), nullptr);
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out = "sha256:";
  // Only the first 8 of the 32 digest bytes are kept.
  for (unsigned i = 0; i < 8; ++i) {
    out += kHex[digest[i] >> 4];
    out += kHex[digest[i] & 15];
  }
  return out;
}

std::string RandomHex(std::size_t bytes) {
  std::string raw(bytes, '\0');
  if (RAND_bytes(reinterpret_cast<unsigned char*>(raw.data()), (int)bytes) != 1) {
    // Without randomness every token would be guessable; stopping is the only safe answer.
    std::abort();
  }
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  for (unsigned char c : raw) {
    out += kHex[c >> 4];
    out += kHex[c & 15];
  }
  return out;
}

bool ConstantTimeEquals(std::string_view a, std::string_view b) {
  // Unequal lengths return at once. Equal ones are compared without stopping at the first
  // difference.
  return a.size() == b.size() && CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

}  // namespace monitoring::sandbox
