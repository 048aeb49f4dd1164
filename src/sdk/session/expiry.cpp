/*
 * Decides from a stored token's "exp" claim whether to renew it. IsTokenExpired strips the
 * token-type prefix with TrimBearer, reads the expiry through TokenExpiry and compares it with the
 * current time plus the renewal margin. Any read failure counts as expired.
 */
#include "sdk/session/expiry.hpp"

#include <chrono>
#include <cmath>

#include "text/ascii.hpp"
#include "text/jwt_claims.hpp"

namespace monitoring::sdk::session {
namespace {

constexpr std::string_view kBearer = "bearer ";

// One line: drop everything through the last "bearer " (the greedy ".*").
std::string_view TrimLine(std::string_view line) {
  // Scans from the end, so the last match wins: "x bearer y Bearer z" gives "z". A line shorter
  // than the word is returned whole.
  for (std::size_t i = line.size(); i >= kBearer.size(); --i) {
    if (text::EqualFoldAscii(line.substr(i - kBearer.size(), kBearer.size()), kBearer)) return line.substr(i);
  }
  return line;
}

}  // namespace

std::string TrimBearer(std::string_view token) {
  std::string out;
  out.reserve(token.size());
  std::size_t start = 0;
  while (true) {
    const std::size_t newline = token.find('\n', start);
    out.append(TrimLine(token.substr(start, newline == std::string_view::npos ? std::string_view::npos : newline - start)));
    if (newline == std::string_view::npos) return out;
    out += '\n';
    start = newline + 1;
  }
}

std::expected<double, ExpiryFault> TokenExpiry(std::string_view jwt) {
  const auto parts = text::SplitJwt(jwt);
  if (parts.size() != 3) return std::unexpected(ExpiryFault::NotThreeParts);
  // Unlike the session's claim reader, padded pieces are accepted here.
  if (!text::DecodeJwtObject(parts[0], text::Base64Padding::Optional)) return std::unexpected(ExpiryFault::Header);
  const auto claims = text::DecodeJwtObject(parts[1], text::Base64Padding::Optional);
  if (!claims) return std::unexpected(ExpiryFault::Claims);
  const auto exp = claims->find("exp");
  if (exp == claims->end() || !exp->is_number()) return std::unexpected(ExpiryFault::Missing);
  return exp->get<double>();
}

bool IsTokenExpired(std::string_view token, std::int64_t nowUnixSeconds) {
  const auto exp = TokenExpiry(TrimBearer(token));
  if (!exp) return true;
  const double expiry = std::trunc(*exp);
  // A zero expiry, including any fraction below one second, counts as expired.
  if (expiry == 0) return true;
  const double deadline = static_cast<double>(nowUnixSeconds + kTokenExpiryMarginSeconds);
  // Example: now 1000 and exp 1600.9 truncates to 1600 and the deadline is 1600, so the token is
  // still valid; at now 1001 it is expired.
  return deadline > expiry;
}

bool IsTokenExpired(std::string_view token) {
  const auto now = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch());
  return IsTokenExpired(token, now.count());
}

}  // namespace monitoring::sdk::session
