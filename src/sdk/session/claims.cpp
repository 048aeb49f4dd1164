/*
 * Reads the claims of stored IAM access tokens into IAMTokenInfo. Field tables map claim names to
 * record members, and ReadClaims decodes a token's payload through them. The nested "account"
 * object goes through the AccountsInfo overload and time claims through the UnixTime overload at
 * the end. Claims are only read, so the Encode overload here does nothing.
 */
#include "sdk/session/claims.hpp"

#include <array>

#include "sdk/session/claims_reading.hpp"
#include "text/jwt_claims.hpp"

namespace monitoring::sdk::session {

// Declared before the field tables and defined after them: its body needs kAccountsFields, while
// the "account" entry of kIAMFields needs this overload.
Status Decode(AccountsInfo& out, const ClaimJson& v, const char* key);
Status Encode(const AccountsInfo&, const char*, ClaimJson&) { return {}; }

namespace {

namespace record_codec = configuration::record_codec;
using record_codec::F;
using record_codec::Field;

const std::array kAccountsFields{
    F<AccountsInfo, &AccountsInfo::AccountID>("bss"),
    F<AccountsInfo, &AccountsInfo::IMSAccountID>("ims"),
    F<AccountsInfo, &AccountsInfo::Valid>("valid"),
};

const std::array kIAMFields{
    F<IAMTokenInfo, &IAMTokenInfo::IAMID>("iam_id"),
    F<IAMTokenInfo, &IAMTokenInfo::ID>("id"),
    F<IAMTokenInfo, &IAMTokenInfo::RealmID>("realmid"),
    F<IAMTokenInfo, &IAMTokenInfo::Identifier>("identifier"),
    F<IAMTokenInfo, &IAMTokenInfo::Firstname>("given_name"),
    F<IAMTokenInfo, &IAMTokenInfo::Lastname>("family_name"),
    F<IAMTokenInfo, &IAMTokenInfo::Fullname>("name"),
    F<IAMTokenInfo, &IAMTokenInfo::UserEmail>("email"),
    F<IAMTokenInfo, &IAMTokenInfo::Accounts>("account"),
    F<IAMTokenInfo, &IAMTokenInfo::Subject>("sub"),
    F<IAMTokenInfo, &IAMTokenInfo::SubjectType>("sub_type"),
    F<IAMTokenInfo, &IAMTokenInfo::Issuer>("iss"),
    F<IAMTokenInfo, &IAMTokenInfo::GrantType>("grant_type"),
    F<IAMTokenInfo, &IAMTokenInfo::Scope>("scope"),
    F<IAMTokenInfo, &IAMTokenInfo::Expiry>("exp"),
    F<IAMTokenInfo, &IAMTokenInfo::IssueAt>("iat"),
};

}  // namespace

Status Decode(AccountsInfo& out, const ClaimJson& v, const char* key) {
  return record_codec::DecodeObject<AccountsInfo>(out, v, kAccountsFields, key);
}

Result<std::string> decodeAccessToken(std::string_view token) {
  const auto pieces = text::SplitJwt(token);
  // A token of fewer than three pieces gives an empty payload with no error, which ReadClaims
  // turns into the empty record.
  if (pieces.size() < 3) return std::string();
  return text::DecodeBase64URL(pieces[1], text::Base64Padding::Forbidden);
}

IAMTokenInfo NewIAMTokenInfo(std::string_view token) { return ReadClaims<IAMTokenInfo>(token, kIAMFields); }

bool SameIAMLogin(std::string_view a, std::string_view b) {
  const IAMTokenInfo x = NewIAMTokenInfo(a);
  const IAMTokenInfo y = NewIAMTokenInfo(b);
  // A token without an IAM ID never matches, so two unreadable tokens, both decoding to the empty
  // record, are not the same login.
  return !x.IAMID.empty() && x.IAMID == y.IAMID && x.Accounts.AccountID == y.Accounts.AccountID;
}

}  // namespace monitoring::sdk::session

namespace monitoring::sdk::configuration {

Status Decode(UnixTime& out, const record_codec::OJson& v, const char* key) {
  auto t = UnixTime::FromJSON(v);
  // A value that is not a Unix time fails with a type error naming the key.
  if (!t) return Fail(record_codec::TypeError(v, key, "unix time"));
  out = *t;
  return {};
}

}  // namespace monitoring::sdk::configuration
