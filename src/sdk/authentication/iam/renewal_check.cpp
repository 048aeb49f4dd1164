// The check of a renewal answer before the plugin stores any of it.
#include <algorithm>
#include <cctype>

#include "sdk/authentication/iam/iam.hpp"
#include "text/ascii.hpp"
#include "text/jwt_claims.hpp"

namespace monitoring::sdk::authentication::iam {
namespace {

// RFC 6750's b64token alphabet, which holds base64url, base64 and the dots
// between the parts of a JSON web token.
bool IsTokenCharacter(unsigned char c) {
  return std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~' || c == '+' || c == '/' || c == '=';
}

Status Unusable(std::string reason) {
  // The reason names what is wrong, never the value: it may be a secret.
  return Fail("the token service's answer is not usable: " + std::move(reason), ErrorKind::Decode);
}

Status CheckAccessToken(const std::string& token, std::int64_t now) {
  if (token.empty()) return Unusable("it holds no access_token");
  if (!std::all_of(token.begin(), token.end(), [](unsigned char c) { return IsTokenCharacter(c); })) {
    return Unusable("its access_token holds a character outside the token alphabet");
  }
  if (std::count(token.begin(), token.end(), '.') != 2) {
    return Unusable("its access_token is not a JSON web token of three parts");
  }
  const auto claims = text::DecodeJwtObject(text::SplitJwt(token)[1], text::Base64Padding::Optional);
  if (!claims) return Unusable("the claims of its access_token do not decode");
  auto exp = claims->find("exp");
  if (exp == claims->end() || !exp->is_number()) return Unusable("its access_token has no expiry");
  if (exp->get<double>() <= static_cast<double>(now)) return Unusable("its access_token has already expired");
  return {};
}

}  // namespace

Status CheckRenewal(const Token& token, std::int64_t nowUnixSeconds) {
  if (auto ok = CheckAccessToken(token.AccessToken, nowUnixSeconds); !ok) return ok;
  if (!token.TokenType.empty() && !text::EqualFoldAscii(token.TokenType, "Bearer")) {
    return Unusable("its token_type is not Bearer");
  }
  if (token.HasRefreshToken) {
    if (token.RefreshToken.empty()) return Unusable("its refresh_token is empty");
    if (std::any_of(token.RefreshToken.begin(), token.RefreshToken.end(),
                    [](unsigned char c) { return c < 0x20 || c == 0x7F; })) {
      return Unusable("its refresh_token holds a control character");
    }
  }
  return {};
}

}  // namespace monitoring::sdk::authentication::iam
