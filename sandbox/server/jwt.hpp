#pragma once
// HS256 JSON Web Tokens: the sandbox signs its access tokens and checks every
// bearer token it receives against its own key.
#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include <expected>

namespace monitoring::sandbox {

std::string SignJwt(const nlohmann::json& claims, std::string_view key);

enum class JwtProblem { kMalformed, kBadSignature, kExpired };

struct JwtRefusal {
  JwtProblem problem;
  std::string message;
};

// Verifies signature, algorithm and "exp" against `now` (Unix seconds) and
// answers the claims, or why the token is refused.
std::expected<nlohmann::json, JwtRefusal> VerifyJwt(std::string_view token, std::string_view key,
                                                    std::int64_t now);

std::int64_t UnixNow();

}  // namespace monitoring::sandbox
