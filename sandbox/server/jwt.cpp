/*
 * Signs and checks HS256 tokens. SignJwt base64url-encodes a fixed header and the claims, then
 * appends an HMAC over both. VerifyJwt takes a token apart in the reverse order and refuses it as
 * malformed, badly signed or expired.
 */
#include "jwt.hpp"

#include "crypto_text.hpp"

namespace monitoring::sandbox {
namespace {

std::expected<nlohmann::json, JwtRefusal> refuse(JwtProblem problem, std::string message) {
  return std::unexpected(JwtRefusal{problem, std::move(message)});
}

// A bad encoding and a text that is not a JSON object both count as malformed, with one message.
std::expected<nlohmann::json, JwtRefusal> decodeSegment(std::string_view segment) {
  auto bytes = Base64UrlDecode(segment);
  if (!bytes) return refuse(JwtProblem::kMalformed, "The token is not a valid JWT");
  auto doc = nlohmann::json::parse(*bytes, nullptr, false);
  if (!doc.is_object()) return refuse(JwtProblem::kMalformed, "The token is not a valid JWT");
  return doc;
}

}  // namespace

std::int64_t UnixNow() {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

std::string SignJwt(const nlohmann::json& claims, std::string_view key) {
  // The kid is written, but VerifyJwt reads only alg.
  nlohmann::json header = {{"alg", "HS256"}, {"kid", "sandbox"}, {"typ", "JWT"}};
  std::string input = Base64UrlEncode(header.dump()) + "." + Base64UrlEncode(claims.dump());
  return input + "." + Base64UrlEncode(HmacSha256(key, input));
}

std::expected<nlohmann::json, JwtRefusal> VerifyJwt(std::string_view token, std::string_view key,
                                                    std::int64_t now) {
  auto first = token.find('.');
  auto second = first == std::string_view::npos ? first : token.find('.', first + 1);
  // The token must have exactly two dots, so "a.b" and "a.b.c.d" are both refused.
  if (second == std::string_view::npos || token.find('.', second + 1) != std::string_view::npos) {
    return refuse(JwtProblem::kMalformed, "The token is not a valid JWT");
  }
  auto header = decodeSegment(token.substr(0, first));
  if (!header) return header;
  // Only our own algorithm counts: "none" or any other would let a caller skip the signature.
  if (header->value("alg", "") != "HS256") return refuse(JwtProblem::kBadSignature, "The token is not signed");
  auto signature = Base64UrlDecode(token.substr(second + 1));
  // The HMAC covers the text of the first two segments as received, not re-encoded JSON.
  auto expected = HmacSha256(key, token.substr(0, second));
  if (!signature || !ConstantTimeEquals(*signature, expected)) {
    return refuse(JwtProblem::kBadSignature, "The token signature is not valid");
  }
  // The claims are read only after the signature holds.
  auto claims = decodeSegment(token.substr(first + 1, second - first - 1));
  if (!claims) return claims;
  auto exp = claims->find("exp");
  if (exp == claims->end() || !exp->is_number_integer()) {
    return refuse(JwtProblem::kMalformed, "The token has no expiry");
  }
  // An exp equal to now already counts as expired.
  if (exp->get<std::int64_t>() <= now) return refuse(JwtProblem::kExpired, "The token has expired");
  return claims;
}

}  // namespace monitoring::sandbox
