// Session claims and the expiry check on arbitrary token text. The input is
// used twice: as the stored token text itself, and, split at NUL bytes into
// header, claims and signature, assembled into "Bearer <header>.<claims>.<sig>"
// with the first two base64url-encoded, so that the fuzzer works on the JSON
// inside the token rather than on its encoding.

#include <cstdint>

#include "sdk/configuration/token_info.hpp"
#include "support/fuzz_support.hpp"
#include "utils/access_token.hpp"

namespace {

using monitoring::fuzz::Check;
namespace cfg = monitoring::sdk::configuration;
namespace utils = monitoring::utils;

void CheckToken(std::string_view token) {
  monitoring::fuzz::NoThrow("token readers", [&] {
    const auto payload = cfg::decodeAccessToken(token);
    const auto iam = cfg::NewIAMTokenInfo(token);
    const auto uaa = cfg::NewUAATokenInfo(token);
    // Without a payload there is nothing to read claims from.
    if (!payload || payload->empty()) {
      Check(iam == cfg::IAMTokenInfo{}, "no payload gives empty IAM claims");
      Check(uaa == cfg::UAATokenInfo{}, "no payload gives empty UAA claims");
    }

    const std::string trimmed = utils::TrimBearer(token);
    Check(trimmed.size() <= token.size(), "TrimBearer never adds text");
    Check(utils::TrimBearer(trimmed) == trimmed, "TrimBearer leaves no bearer prefix behind", trimmed);

    // Expired now means expired later too.
    constexpr std::int64_t kNow = 1765800000;
    for (const std::int64_t now : {std::int64_t{0}, kNow}) {
      const bool expiredNow = utils::IsTokenExpired(token, now);
      const bool expiredLater = utils::IsTokenExpired(token, now + 100000);
      Check(!expiredNow || expiredLater, "a token expired now stays expired");
    }
    (void)utils::IsTokenExpired(token);
  });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto input = monitoring::fuzz::AsText(data, size);
  CheckToken(input);

  const auto pieces = monitoring::fuzz::Split(input, '\0');
  const std::string header = pieces.size() > 1 ? pieces[0] : std::string(R"({"alg":"HS256","typ":"JWT"})");
  const std::string& claims = pieces.size() > 1 ? pieces[1] : pieces[0];
  const std::string signature = pieces.size() > 2 ? pieces[2] : std::string("c2lnbmF0dXJl");
  CheckToken("Bearer " + monitoring::fuzz::EncodeBase64URL(header) + "." +
             monitoring::fuzz::EncodeBase64URL(claims) + "." + signature);
  return 0;
}
