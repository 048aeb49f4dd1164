// Session claims and the expiry check on arbitrary token text. The input is
// used twice: as the stored token text itself, and, split at NUL bytes into
// header, claims and signature, assembled into "Bearer <header>.<claims>.<sig>"
// with the first two base64url-encoded, so that the fuzzer works on the JSON
// inside the token rather than on its encoding.

#include <cstdint>

#include "sdk/session/claims.hpp"
#include "sdk/session/expiry.hpp"
#include "sdk_surface/session/uaa_claims.hpp"
#include "support/fuzz_support.hpp"

namespace {

using monitoring::fuzz::Check;
namespace session = monitoring::sdk::session;

void CheckToken(std::string_view token) {
  monitoring::fuzz::NoThrow("token readers", [&] {
    const auto payload = session::decodeAccessToken(token);
    const auto iam = session::NewIAMTokenInfo(token);
    const auto uaa = session::NewUAATokenInfo(token);
    // Without a payload there is nothing to read claims from.
    if (!payload || payload->empty()) {
      Check(iam == session::IAMTokenInfo{}, "no payload gives empty IAM claims");
      Check(uaa == session::UAATokenInfo{}, "no payload gives empty UAA claims");
    }

    const std::string trimmed = session::TrimBearer(token);
    Check(trimmed.size() <= token.size(), "TrimBearer never adds text");
    Check(session::TrimBearer(trimmed) == trimmed, "TrimBearer leaves no bearer prefix behind", trimmed);

    // Expired now means expired later too.
    constexpr std::int64_t kNow = 1765800000;
    for (const std::int64_t now : {std::int64_t{0}, kNow}) {
      const bool expiredNow = session::IsTokenExpired(token, now);
      const bool expiredLater = session::IsTokenExpired(token, now + 100000);
      Check(!expiredNow || expiredLater, "a token expired now stays expired");
    }
    (void)session::IsTokenExpired(token);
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
