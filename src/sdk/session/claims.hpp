#pragma once
// What the session knows about the logged-in user, read from the claims of
// the stored access tokens. Signatures are not checked here: the services
// verify tokens; the plugin only reads what they say. The Cloud Foundry
// (UAA) token's claims are the SDK surface's (sdk_surface/session/uaa_claims.hpp).

#include <string>
#include <string_view>

#include "base/error.hpp"
#include "sdk/configuration/unix_time.hpp"

namespace monitoring::sdk::session {

struct AccountsInfo {
  std::string AccountID;     // claim "bss"
  std::string IMSAccountID;  // claim "ims"
  bool Valid = false;        // claim "valid"
  friend bool operator==(const AccountsInfo&, const AccountsInfo&) = default;
};

struct IAMTokenInfo {
  std::string IAMID;
  std::string ID;
  std::string RealmID;
  std::string Identifier;
  std::string Firstname;
  std::string Lastname;
  std::string Fullname;
  std::string UserEmail;
  AccountsInfo Accounts;
  std::string Subject;
  std::string SubjectType;
  std::string Issuer;
  std::string GrantType;
  std::string Scope;
  configuration::UnixTime Expiry;
  configuration::UnixTime IssueAt;
  friend bool operator==(const IAMTokenInfo&, const IAMTokenInfo&) = default;
};

// The payload bytes of a stored token ("<type> <header>.<payload>.<sig>"):
// no bytes and no error when it has fewer than three dot-separated pieces;
// the second piece must be unpadded base64url.
Result<std::string> decodeAccessToken(std::string_view token);

// The claims, or the empty record when anything fails to decode; a partly
// decoded record is never returned.
IAMTokenInfo NewIAMTokenInfo(std::string_view token);

// Whether two stored IAM access tokens belong to the same user and account
// (a token whose claims name no user belongs to no one).
bool SameIAMLogin(std::string_view a, std::string_view b);

}  // namespace monitoring::sdk::session
