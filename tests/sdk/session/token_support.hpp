#pragma once
// Builds stored access tokens ("bearer <header>.<payload>.<signature>") with
// a chosen payload, for the session tests.

#include <string>

namespace monitoring::sdk::session::testing {

inline std::string Base64URL(const std::string& bytes) {
  static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
  std::string out;
  unsigned acc = 0;
  int bits = 0;
  for (unsigned char c : bytes) {
    acc = (acc << 8) | c;
    bits += 8;
    while (bits >= 6) {
      bits -= 6;
      out += kAlphabet[(acc >> bits) & 0x3F];
    }
  }
  if (bits > 0) out += kAlphabet[(acc << (6 - bits)) & 0x3F];
  return out;
}

inline std::string TokenWithPayload(const std::string& payload) {
  return "bearer " + Base64URL(R"({"alg":"RS256"})") + "." + Base64URL(payload) + ".c2lnbmF0dXJl";
}

}  // namespace monitoring::sdk::session::testing
