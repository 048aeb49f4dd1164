#include "utils/access_token.hpp"

#include <chrono>
#include <cmath>
#include <optional>
#include <vector>

#include <nlohmann/json.hpp>

namespace monitoring::utils {
namespace {

constexpr std::string_view kBearer = "bearer ";

bool EqualsIgnoreAsciiCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char c = a[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != b[i]) return false;
  }
  return true;
}

// One line: drop everything through the last "bearer " (the greedy ".*").
std::string_view TrimLine(std::string_view line) {
  for (std::size_t i = line.size(); i >= kBearer.size(); --i) {
    if (EqualsIgnoreAsciiCase(line.substr(i - kBearer.size(), kBearer.size()), kBearer)) return line.substr(i);
  }
  return line;
}

int Base64UrlValue(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '-') return 62;
  if (c == '_') return 63;
  return -1;
}

// base64url with or without "=" padding.
std::optional<std::string> DecodeSegment(std::string_view segment) {
  std::string_view data = segment;
  std::size_t padding = 0;
  while (!data.empty() && data.back() == '=' && padding < 2) data.remove_suffix(1), ++padding;
  if (padding > 0 && segment.size() % 4 != 0) return std::nullopt;
  if (data.size() % 4 == 1) return std::nullopt;
  std::string out;
  out.reserve(data.size() * 3 / 4);
  std::uint32_t buffer = 0;
  int bits = 0;
  for (char c : data) {
    const int v = Base64UrlValue(c);
    if (v < 0) return std::nullopt;
    buffer = (buffer << 6) | static_cast<std::uint32_t>(v);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out += static_cast<char>((buffer >> bits) & 0xFF);
    }
  }
  return out;
}

std::optional<nlohmann::json> DecodeJsonObject(std::string_view segment) {
  const auto bytes = DecodeSegment(segment);
  if (!bytes) return std::nullopt;
  nlohmann::json value = nlohmann::json::parse(*bytes, nullptr, false);
  if (value.is_discarded() || !value.is_object()) return std::nullopt;
  return value;
}

std::vector<std::string_view> Split(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  while (true) {
    const std::size_t at = text.find(separator, start);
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
  const double expiry = std::trunc(exp->get<double>());
  if (expiry == 0) return true;
  const double deadline = static_cast<double>(nowUnixSeconds + kTokenExpiryMarginSeconds);
  return deadline > expiry;
}

bool IsTokenExpired(std::string_view token) {
  const auto now = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch());
  return IsTokenExpired(token, now.count());
}

}  // namespace monitoring::utils
