// Decoding of the IAM service's answers.
#include "sdk/authentication/answer_fields.hpp"
#include "sdk/authentication/iam/iam.hpp"

namespace monitoring::sdk::authentication::iam {

Result<Token> DecodeToken(const nlohmann::json& value) {
  // A value that is not an object is refused before any member is read.
  if (auto ok = ExpectObject(value, "iam.Token"); !ok) return Fail(ok.error());
  Token token;
  // The whole initializer list is built before the loop, so every reader runs first. The loop then
  // returns the first failure in field order.
  for (auto ok : {ReadString(value, "access_token", token.AccessToken),
                  ReadString(value, "refresh_token", token.RefreshToken),
                  ReadString(value, "token_type", token.TokenType), ReadString(value, "scope", token.Scope),
                  ReadUnixTime(value, "expiration", token.Expiry), ReadString(value, "uaa_token", token.UAAToken),
                  ReadString(value, "uaa_refresh_token", token.UAARefreshToken),
                  ReadInt64(value, "ims_user_id", token.IMSUserID), ReadString(value, "ims_token", token.IMSToken)}) {
    if (!ok) return Fail(ok.error());
  }
  // The flag is set only for a present, non-null refresh_token. CheckRenewal checks the refresh
  // token only when this flag is true.
  if (const auto* refresh = FindMember(value, "refresh_token"); refresh && !refresh->is_null()) {
    token.HasRefreshToken = true;
  }
  return token;
}

}  // namespace monitoring::sdk::authentication::iam
