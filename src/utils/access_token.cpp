/*
 * Strips a bearer prefix from a token and decides whether the token counts as expired. The token
 * is read as three dot-separated base64url segments. The timed IsTokenExpired trims and splits it,
 * decodes the header and claims as JSON objects, and compares "exp" with now plus
 * kTokenExpiryMarginSeconds. The untimed form reads the system clock and calls the timed one. A
 * wrong segment count, a decoding failure, or a missing, non-numeric or zero "exp" all count as
 * expired. The third segment is counted but never decoded.
 */
#include "utils/access_token.hpp"

#include <chrono>
#include <cmath>
#include <optional>
#include <vector>

#include <nlohmann/json.hpp>

#include "text/base64url.hpp"
#include "text/json_parse.hpp"

namespace monitoring::utils {
namespace {

constexpr std::string_view kBearer = "bearer ";

bool EqualsIgnoreAsciiCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char c = a[i];
    // Only a's letters are lowered, so b must already be lower case, as kBearer is.
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != b[i]) return false;
  }
  return true;
}

// One line: drop everything through the last "bearer " (the greedy ".*").
std::string_view TrimLine(std::string_view line) {
  // Scanning from the end finds the last match, so "Bearer bearer x" keeps "x". A line shorter
  // than kBearer skips the loop and is returned whole.
  for (std::size_t i = line.size(); i >= kBearer.size(); --i) {
    if (EqualsIgnoreAsciiCase(line.substr(i - kBearer.size(), kBearer.size()), kBearer)) return line.substr(i);
  }
  return line;
}



std::optional<nlohmann::json> DecodeJsonObject(std::string_view segment) {
  // Unlike the session's claim reader, a padded segment is accepted here.
  const auto bytes = text::DecodeBase64URL(segment, text::Base64Padding::Optional);
  if (!bytes) return std::nullopt;
  auto value = text::ParseJSON(*bytes);
  if (!value || !value->is_object()) return std::nullopt;
  return std::move(*value);
}

std::vector<std::string_view> Split(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  while (true) {
    const std::size_t at = text.find(separator, start);
    // Empty parts are kept: "a..b" gives three parts, and a trailing dot adds an empty one.
    parts.push_back(text.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start));
    if (at == std::string_view::npos) return parts;
    start = at + 1;
  }
}

}  // namespace

std::string TrimBearer(std::string_view token) {
  std::string out;
  out.reserve(token.size());
  std::size_t start = 0;
  while (true) {
    const std::size_t newline = token.find('\n', start);
    // Each line is trimmed on its own, and the line feeds between lines are kept.
    out.append(TrimLine(token.substr(start, newline == std::string_view::npos ? std::string_view::npos : newline - start)));
    if (newline == std::string_view::npos) return out;
    out += '\n';
    start = newline + 1;
  }
}

bool IsTokenExpired(std::string_view token, std::int64_t nowUnixSeconds) {
  const std::string bare = TrimBearer(token);
  const auto parts = Split(bare, '.');
  if (parts.size() != 3) return true;
  if (!DecodeJsonObject(parts[0])) return true;
  const auto claims = DecodeJsonObject(parts[1]);
  if (!claims) return true;
  const auto exp = claims->find("exp");
  if (exp == claims->end() || !exp->is_number()) return true;
  // Fractions are dropped, so an "exp" of 100.9 compares as 100.
  const double expiry = std::trunc(exp->get<double>());
  if (expiry == 0) return true;
  // The token counts as expired when "exp" lies before now plus the margin. A token that runs out
  // within the margin is already expired, while "exp" equal to the deadline still passes.
  const double deadline = static_cast<double>(nowUnixSeconds + kTokenExpiryMarginSeconds);
  return deadline > expiry;
}

bool IsTokenExpired(std::string_view token) {
  const auto now = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch());
  return IsTokenExpired(token, now.count());
}

}  // namespace monitoring::utils
