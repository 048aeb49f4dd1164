// The check of a renewal answer before the plugin stores any of it.
#include <algorithm>
#include <cctype>

#include <nlohmann/json.hpp>

#include "sdk/authentication/iam/iam.hpp"
#include "text/base64url.hpp"
#include "text/json_parse.hpp"

namespace monitoring::sdk::authentication::iam {
namespace {

// RFC 6750's b64token alphabet, which holds base64url, base64 and the dots
// between the parts of a JSON web token.
bool IsTokenCharacter(unsigned char c) {
  return std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~' || c == '+' || c == '/' || c == '=';
}

bool EqualFold(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) {
           return std::tolower(x) == std::tolower(y);
         });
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
  const std::size_t first = token.find('.');
  const std::size_t second = token.find('.', first + 1);
  auto claimsText = text::DecodeBase64URL(std::string_view(token).substr(first + 1, second - first - 1),
                                          text::Base64Padding::Optional);
  if (!claimsText) return Unusable("the claims of its access_token do not decode");
  auto claims = text::ParseJSON(*claimsText);
  if (!claims || !claims->is_object()) return Unusable("the claims of its access_token do not decode");
  auto exp = claims->find("exp");
  if (exp == claims->end() || !exp->is_number()) return Unusable("its access_token has no expiry");
  if (exp->get<double>() <= static_cast<double>(now)) return Unusable("its access_token has already expired");
  return {};
}

}  // namespace

Status CheckRenewal(const Token& token, std::int64_t nowUnixSeconds) {
  if (auto ok = CheckAccessToken(token.AccessToken, nowUnixSeconds); !ok) return ok;
  if (!token.TokenType.empty() && !EqualFold(token.TokenType, "Bearer")) {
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
