/*
 * Implements FullReadWriter over two records: host settings in `qv_`, and the Cloud Foundry side
 * in `cf_`, reached through its wrapper. Calls from the plugin's own ReadWriter part are forwarded
 * to `session_`. Plain getters and setters each touch one host field. Settings both files carry
 * are written to the host file first and then through `cf_`. ClearSession and UnsetAPI clear host
 * fields in one write and then call the Cloud Foundry counterpart. User identity is decoded from
 * the IAM token claims on every call.
 */
#include "sdk_surface/repository/full_repository.hpp"

#include <algorithm>
#include <cstdint>

#include "sdk/configuration/paths.hpp"
#include "sdk/repository/file_access.hpp"
#include "sdk/session/claims.hpp"
#include "text/unicode_case.hpp"

namespace monitoring::sdk::configuration {

using file_access::Get;
using file_access::Set;
using file_access::SetKeepingKeys;
using Q = QVConfigData;

// The handler is passed as is to the host record and only moved into the second call. If the order
// were swapped, the host record would receive a moved-from handler.
std::unique_ptr<FullReadWriter> NewFullCoreConfigFromPersistor(std::shared_ptr<Persistor> cfPersistor,
                                                               std::shared_ptr<Persistor> qvPersistor,
                                                               ErrorHandler errHandler) {
  auto qv = createNimbrelConfigFromPersistor(std::move(qvPersistor), errHandler);
  auto cf = createCFConfigFromPersistor(std::move(cfPersistor), std::move(errHandler));
  return std::make_unique<fullRepository>(std::move(qv), std::move(cf));
}

std::unique_ptr<FullReadWriter> NewFullCoreConfigFromPath(const std::string& cfConfigPath,
                                                          const std::string& configPath, ErrorHandler errHandler) {
  // The Cloud Foundry path goes first, matching the order of the persistor parameters.
  return NewFullCoreConfigFromPersistor(std::make_shared<DiskPersistor>(cfConfigPath),
                                        std::make_shared<DiskPersistor>(configPath), std::move(errHandler));
}

std::unique_ptr<FullReadWriter> NewFullCoreConfig(ErrorHandler errHandler) {
  // Uses the default paths of both files.
  return NewFullCoreConfigFromPath(CFConfigFilePath(), ConfigFilePath(), std::move(errHandler));
}

// What the plugin reads: its own repository over the same files.
std::string fullRepository::ColorEnabled() { return session_.ColorEnabled(); }
Region fullRepository::CurrentRegion() { return session_.CurrentRegion(); }
ResourceGroup fullRepository::CurrentResourceGroup() { return session_.CurrentResourceGroup(); }
int fullRepository::HTTPTimeout() { return session_.HTTPTimeout(); }
std::string fullRepository::IAMEndpoint() { return session_.IAMEndpoint(); }
std::string fullRepository::IAMRefreshToken() { return session_.IAMRefreshToken(); }
std::string fullRepository::IAMToken() { return session_.IAMToken(); }
bool fullRepository::IsLoggedIn() { return session_.IsLoggedIn(); }
std::string fullRepository::Locale() { return session_.Locale(); }
std::string fullRepository::Trace() { return session_.Trace(); }
// Renewal and adoption are forwarded like the getters above; this class does no token bookkeeping
// of its own.
session::StoredRenewal fullRepository::StoreRenewedIAMTokens(const std::string& renewedFrom, const std::string& token,
                                                             const std::string& refreshToken) {
  return session_.StoreRenewedIAMTokens(renewedFrom, token, refreshToken);
}
bool fullRepository::AdoptStoredIAMSession(const std::string& refused) { return session_.AdoptStoredIAMSession(refused); }

// Plain getters.
std::string fullRepository::APIEndpoint() { return Get(*qv_, &Q::APIEndpoint); }
std::string fullRepository::CFEEEnvID() { return Get(*qv_, &Q::CFEEEnvID); }
std::string fullRepository::CLIInfoEndpoint() { return Get(*qv_, &Q::CLIInfoEndpoint); }
bool fullRepository::CheckCLIVersionDisabled() { return Get(*qv_, &Q::CheckCLIVersionDisabled); }
std::string fullRepository::CloudName() { return Get(*qv_, &Q::CloudName); }
std::string fullRepository::CloudType() { return Get(*qv_, &Q::CloudType); }
std::string fullRepository::ConsoleEndpoint() { return Get(*qv_, &Q::ConsoleEndpoint); }
Account fullRepository::CurrentAccount() { return Get(*qv_, &Q::Account); }
bool fullRepository::IsSSLDisabled() { return Get(*qv_, &Q::SSLDisabled); }
Time fullRepository::LoginAt() { return Get(*qv_, &Q::LoginAt); }
std::string fullRepository::SDKVersion() { return Get(*qv_, &Q::SDKVersion); }
std::chrono::nanoseconds fullRepository::UpdateCheckInterval() { return Get(*qv_, &Q::UpdateCheckInterval); }
std::chrono::nanoseconds fullRepository::UpdateNotificationInterval() { return Get(*qv_, &Q::UpdateNotificationInterval); }
std::chrono::nanoseconds fullRepository::UpdateRetryCheckInterval() { return Get(*qv_, &Q::UpdateRetryCheckInterval); }
bool fullRepository::UsageStatsDisabled() { return Get(*qv_, &Q::UsageStatsDisabled); }

std::vector<PluginRepo> fullRepository::PluginRepos() {
  // An absent list reads as an empty vector, so callers cannot tell "never set" from "emptied".
  return qv_->read([](const Q& d) { return d.PluginRepos.value_or(std::vector<configuration::PluginRepo>{}); });
}

// Plain setters: one typed write each.
void fullRepository::SetAPIEndpoint(const std::string& v) { Set(*qv_, &Q::APIEndpoint, v); }
void fullRepository::SetAccount(const Account& v) { Set(*qv_, &Q::Account, v); }
void fullRepository::SetCFEEEnvID(const std::string& v) { Set(*qv_, &Q::CFEEEnvID, v); }
void fullRepository::SetCFEETargeted(bool v) { Set(*qv_, &Q::CFEETargeted, v); }
void fullRepository::SetCLIInfoEndpoint(const std::string& v) { Set(*qv_, &Q::CLIInfoEndpoint, v); }
void fullRepository::SetCheckCLIVersionDisabled(bool v) { Set(*qv_, &Q::CheckCLIVersionDisabled, v); }
void fullRepository::SetCloudName(const std::string& v) { Set(*qv_, &Q::CloudName, v); }
void fullRepository::SetCloudType(const std::string& v) { Set(*qv_, &Q::CloudType, v); }
void fullRepository::SetConsoleEndpoint(const std::string& v) { Set(*qv_, &Q::ConsoleEndpoint, v); }
// Stored widened to 64 bits. Reading it back goes through `session_`'s HTTPTimeout, which returns
// an int.
void fullRepository::SetHTTPTimeout(int v) { Set(*qv_, &Q::HTTPTimeout, static_cast<std::int64_t>(v)); }
void fullRepository::SetIAMEndpoint(const std::string& v) { Set(*qv_, &Q::IAMEndpoint, v); }
void fullRepository::SetLoginAt(const Time& v) { Set(*qv_, &Q::LoginAt, v); }
void fullRepository::SetResourceGroup(const ResourceGroup& v) { Set(*qv_, &Q::ResourceGroup, v); }
void fullRepository::SetUpdateCheckInterval(std::chrono::nanoseconds v) { Set(*qv_, &Q::UpdateCheckInterval, v); }

void fullRepository::SetUpdateNotificationInterval(std::chrono::nanoseconds v) {
  Set(*qv_, &Q::UpdateNotificationInterval, v);
}

void fullRepository::SetUpdateRetryCheckInterval(std::chrono::nanoseconds v) {
  Set(*qv_, &Q::UpdateRetryCheckInterval, v);
}

void fullRepository::SetUsageStatsDisabled(bool v) { Set(*qv_, &Q::UsageStatsDisabled, v); }

// Token writes keep the keys this program does not know.
void fullRepository::SetIAMToken(const std::string& v) { SetKeepingKeys(*qv_, &Q::IAMToken, "IAMToken", v); }

void fullRepository::SetIAMRefreshToken(const std::string& v) {
  SetKeepingKeys(*qv_, &Q::IAMRefreshToken, "IAMRefreshToken", v);
}

// Settings both files carry: host first, then the Cloud Foundry file.
void fullRepository::SetColorEnabled(const std::string& v) {
  // Two separate writes: the host file first, then the Cloud Foundry file through the wrapper.
  Set(*qv_, &Q::ColorEnabled, v);
  cf_.SetColorEnabled(v);
}

void fullRepository::SetLocale(const std::string& v) {
  Set(*qv_, &Q::Locale, v);
  cf_.SetLocale(v);
}

void fullRepository::SetSSLDisabled(bool v) {
  Set(*qv_, &Q::SSLDisabled, v);
  cf_.SetSSLDisabled(v);
}

void fullRepository::SetTrace(const std::string& v) {
  Set(*qv_, &Q::Trace, v);
  cf_.SetTrace(v);
}

// Only Name and MCCPID are stored, both in one write. Any other field of Region is dropped.
void fullRepository::SetRegion(const Region& region) {
  qv_->write([&](Q& d) {
    d.Region = region.Name;
    d.RegionID = region.MCCPID;
  });
}

// Only the host endpoint counts, unlike the Cloud Foundry check, which also needs APIVersion.
bool fullRepository::HasAPIEndpoint() { return !APIEndpoint().empty(); }
bool fullRepository::HasTargetedAccount() { return !CurrentAccount().GUID.empty(); }
// Tests the stored region name only; RegionID is not looked at.
bool fullRepository::HasTargetedRegion() { return !Get(*qv_, &Q::Region).empty(); }

// The group is read through `session_`, not from `qv_` directly.
bool fullRepository::HasTargetedResourceGroup() {
  const ResourceGroup group = CurrentResourceGroup();
  return !group.GUID.empty() && !group.Name.empty();
}

bool fullRepository::HasTargetedCF() { return cf_.HasAPIEndpoint(); }
// Both CFEE checks need a Cloud Foundry API endpoint first. Without one, CFEE and public CF are
// both false. With one, the CFEETargeted flag picks exactly one of them.
bool fullRepository::HasTargetedCFEE() { return HasTargetedCF() && Get(*qv_, &Q::CFEETargeted); }
bool fullRepository::HasTargetedPublicCF() { return HasTargetedCF() && !Get(*qv_, &Q::CFEETargeted); }

std::pair<PluginRepo, bool> fullRepository::PluginRepo(const std::string& name) {
  // The wanted name is lowered once; each stored name is lowered at every comparison. For example,
  // "Community" matches a stored "COMMUNITY".
  const std::string wanted = text::ToLowerUnicode(name);
  return qv_->read([&](const Q& d) -> std::pair<configuration::PluginRepo, bool> {
    if (d.PluginRepos) {
      for (const auto& repo : *d.PluginRepos) {
        if (text::ToLowerUnicode(repo.Name) == wanted) return {repo, true};
      }
    }
    return {configuration::PluginRepo{}, false};
  });
}

void fullRepository::SetPluginRepo(const configuration::PluginRepo& repo) {
  qv_->write([&](Q& d) {
    // The list is created when absent. A name already present is appended again, and PluginRepo
    // then returns the earlier entry, so the new one stays hidden.
    if (!d.PluginRepos) d.PluginRepos.emplace();
    d.PluginRepos->push_back(repo);
  });
}

void fullRepository::UnsetPluginRepo(const std::string& name) {
  const std::string wanted = text::ToLowerUnicode(name);
  qv_->write([&](Q& d) {
    // An absent list leaves the record unchanged. Only the first case-insensitive match is erased,
    // so a duplicated name needs one call per copy.
    if (!d.PluginRepos) return;
    auto& repos = *d.PluginRepos;
    auto it = std::find_if(repos.begin(), repos.end(),
                           [&](const configuration::PluginRepo& r) { return text::ToLowerUnicode(r.Name) == wanted; });
    if (it != repos.end()) repos.erase(it);
  });
}

// The host session is cleared before the Cloud Foundry one; each is its own write.
void fullRepository::ClearSession() {
  qv_->write([](Q& d) {
    d.IAMToken.clear();
    d.IAMRefreshToken.clear();
    d.Account = {};
    d.ResourceGroup = {};
    d.LoginAt = Time{};
  });
  cf_.ClearSession();
}

// Three host writes follow: the endpoints, then CFEETargeted, then CFEEEnvID. `cf_.UnsetAPI` then
// writes those two flags once more and clears the Cloud Foundry endpoints.
void fullRepository::UnsetAPI() {
  qv_->write([](Q& d) {
    d.APIEndpoint.clear();
    d.Region.clear();
    d.RegionID.clear();
    d.ConsoleEndpoint.clear();
    d.IAMEndpoint.clear();
    d.CloudName.clear();
    d.CloudType.clear();
  });
  SetCFEETargeted(false);
  SetCFEEEnvID("");
  cf_.UnsetAPI();
}

// Session: read from the token claims on every call, nothing cached.
std::string fullRepository::iamToken() { return session_.IAMToken(); }

bool fullRepository::IsLoggedInWithServiceID() {
  // An empty token gives false without decoding. A service login is recognised only by the claim
  // SubjectType being exactly "ServiceId".
  const std::string token = iamToken();
  return !token.empty() && session::NewIAMTokenInfo(token).SubjectType == "ServiceId";
}

std::string fullRepository::UserEmail() {
  std::string email = session::NewIAMTokenInfo(iamToken()).UserEmail;
  // Falls back to the email in the Cloud Foundry token when the IAM token carries none.
  return email.empty() ? cf_.UserEmail() : email;
}

std::string fullRepository::UserDisplayText() {
  session::IAMTokenInfo info = session::NewIAMTokenInfo(iamToken());
  // Without an email, the token's subject is shown instead.
  return info.UserEmail.empty() ? info.Subject : info.UserEmail;
}

// Each call decodes the token afresh, so two of these in a row decode it twice.
std::string fullRepository::IAMID() { return session::NewIAMTokenInfo(iamToken()).IAMID; }
std::string fullRepository::IMSAccountID() { return session::NewIAMTokenInfo(iamToken()).Accounts.IMSAccountID; }

}  // namespace monitoring::sdk::configuration
