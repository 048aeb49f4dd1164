#include "sdk/repository/repository.hpp"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "sdk/configuration/paths.hpp"
#include "sdk/repository/file_access.hpp"
#include "sdk/session/claims.hpp"
#include "text/unicode_case.hpp"

namespace monitoring::sdk::configuration {

using file_access::Get;
using file_access::Set;
using file_access::SetKeepingKeys;
using Q = QVConfigData;

std::shared_ptr<qvConfig> createNimbrelConfigFromPersistor(std::shared_ptr<Persistor> persistor,
                                                           ErrorHandler errHandler) {
  return std::make_shared<qvConfig>(NewQVConfigData(), std::move(persistor), std::move(errHandler));
}

std::unique_ptr<cfConfig> createCFConfigFromPersistor(std::shared_ptr<Persistor> persistor, ErrorHandler errHandler) {
  CFConfigData data = NewCFConfigData();
  if (!persistor->Exists()) {
    data.PluginRepos = std::vector<PluginRepo>{{"CF-Community", CFCommunityPluginRepoURL()}};
  }
  return std::make_unique<cfConfig>(std::move(data), std::move(persistor), std::move(errHandler));
}

std::unique_ptr<ReadWriter> NewCoreConfigFromPersistor(std::shared_ptr<Persistor> cfPersistor,
                                                       std::shared_ptr<Persistor> qvPersistor,
                                                       ErrorHandler errHandler) {
  auto qv = createNimbrelConfigFromPersistor(std::move(qvPersistor), errHandler);
  auto cf = createCFConfigFromPersistor(std::move(cfPersistor), std::move(errHandler));
  return std::make_unique<repository>(std::move(qv), std::move(cf));
}

std::unique_ptr<ReadWriter> NewCoreConfigFromPath(const std::string& cfConfigPath, const std::string& configPath,
                                                  ErrorHandler errHandler) {
  return NewCoreConfigFromPersistor(std::make_shared<DiskPersistor>(cfConfigPath),
                                    std::make_shared<DiskPersistor>(configPath), std::move(errHandler));
}

std::unique_ptr<ReadWriter> NewCoreConfig(ErrorHandler errHandler) {
  return NewCoreConfigFromPath(CFConfigFilePath(), ConfigFilePath(), std::move(errHandler));
}

// Plain getters.
std::string repository::APIEndpoint() { return Get(*qv_, &Q::APIEndpoint); }
std::string repository::CFEEEnvID() { return Get(*qv_, &Q::CFEEEnvID); }
std::string repository::CLIInfoEndpoint() { return Get(*qv_, &Q::CLIInfoEndpoint); }
bool repository::CheckCLIVersionDisabled() { return Get(*qv_, &Q::CheckCLIVersionDisabled); }
std::string repository::CloudName() { return Get(*qv_, &Q::CloudName); }
std::string repository::CloudType() { return Get(*qv_, &Q::CloudType); }
std::string repository::ColorEnabled() { return Get(*qv_, &Q::ColorEnabled); }
std::string repository::ConsoleEndpoint() { return Get(*qv_, &Q::ConsoleEndpoint); }
Account repository::CurrentAccount() { return Get(*qv_, &Q::Account); }
ResourceGroup repository::CurrentResourceGroup() { return Get(*qv_, &Q::ResourceGroup); }
// A value beyond what an int holds is clamped to its end, never wrapped:
// 4294967299 seconds must not become 3.
int repository::HTTPTimeout() {
  return static_cast<int>(std::clamp<std::int64_t>(Get(*qv_, &Q::HTTPTimeout), std::numeric_limits<int>::min(),
                                                   std::numeric_limits<int>::max()));
}
std::string repository::IAMEndpoint() { return Get(*qv_, &Q::IAMEndpoint); }
std::string repository::IAMRefreshToken() { return Get(*qv_, &Q::IAMRefreshToken); }
std::string repository::IAMToken() { return Get(*qv_, &Q::IAMToken); }
bool repository::IsSSLDisabled() { return Get(*qv_, &Q::SSLDisabled); }
std::string repository::Locale() { return Get(*qv_, &Q::Locale); }
Time repository::LoginAt() { return Get(*qv_, &Q::LoginAt); }
std::string repository::SDKVersion() { return Get(*qv_, &Q::SDKVersion); }
std::string repository::Trace() { return Get(*qv_, &Q::Trace); }
std::chrono::nanoseconds repository::UpdateCheckInterval() { return Get(*qv_, &Q::UpdateCheckInterval); }
std::chrono::nanoseconds repository::UpdateNotificationInterval() { return Get(*qv_, &Q::UpdateNotificationInterval); }
std::chrono::nanoseconds repository::UpdateRetryCheckInterval() { return Get(*qv_, &Q::UpdateRetryCheckInterval); }
bool repository::UsageStatsDisabled() { return Get(*qv_, &Q::UsageStatsDisabled); }

std::vector<PluginRepo> repository::PluginRepos() {
  return qv_->read([](const Q& d) { return d.PluginRepos.value_or(std::vector<configuration::PluginRepo>{}); });
}

// Plain setters: one typed write each.
void repository::SetAPIEndpoint(const std::string& v) { Set(*qv_, &Q::APIEndpoint, v); }
void repository::SetAccount(const Account& v) { Set(*qv_, &Q::Account, v); }
void repository::SetCFEEEnvID(const std::string& v) { Set(*qv_, &Q::CFEEEnvID, v); }
void repository::SetCFEETargeted(bool v) { Set(*qv_, &Q::CFEETargeted, v); }
void repository::SetCLIInfoEndpoint(const std::string& v) { Set(*qv_, &Q::CLIInfoEndpoint, v); }
void repository::SetCheckCLIVersionDisabled(bool v) { Set(*qv_, &Q::CheckCLIVersionDisabled, v); }
void repository::SetCloudName(const std::string& v) { Set(*qv_, &Q::CloudName, v); }
void repository::SetCloudType(const std::string& v) { Set(*qv_, &Q::CloudType, v); }
void repository::SetConsoleEndpoint(const std::string& v) { Set(*qv_, &Q::ConsoleEndpoint, v); }
void repository::SetHTTPTimeout(int v) { Set(*qv_, &Q::HTTPTimeout, static_cast<std::int64_t>(v)); }
void repository::SetIAMEndpoint(const std::string& v) { Set(*qv_, &Q::IAMEndpoint, v); }
void repository::SetLoginAt(const Time& v) { Set(*qv_, &Q::LoginAt, v); }
void repository::SetResourceGroup(const ResourceGroup& v) { Set(*qv_, &Q::ResourceGroup, v); }
void repository::SetUpdateCheckInterval(std::chrono::nanoseconds v) { Set(*qv_, &Q::UpdateCheckInterval, v); }
void repository::SetUpdateNotificationInterval(std::chrono::nanoseconds v) {
  Set(*qv_, &Q::UpdateNotificationInterval, v);
}
void repository::SetUpdateRetryCheckInterval(std::chrono::nanoseconds v) {
  Set(*qv_, &Q::UpdateRetryCheckInterval, v);
}
void repository::SetUsageStatsDisabled(bool v) { Set(*qv_, &Q::UsageStatsDisabled, v); }

// Token writes keep the keys this program does not know.
void repository::SetIAMToken(const std::string& v) { SetKeepingKeys(*qv_, &Q::IAMToken, "IAMToken", v); }
void repository::SetIAMRefreshToken(const std::string& v) {
  SetKeepingKeys(*qv_, &Q::IAMRefreshToken, "IAMRefreshToken", v);
}

session::StoredRenewal repository::StoreRenewedIAMTokens(const std::string& renewedFrom, const std::string& token,
                                                const std::string& refreshToken) {
  return session::StoreRenewed(*qv_, &Q::IAMToken, "IAMToken", &Q::IAMRefreshToken, "IAMRefreshToken",
                                   renewedFrom, token, refreshToken, session::SameIAMLogin);
}

bool repository::AdoptStoredIAMSession(const std::string& refused) {
  const std::string ours = IAMToken();
  std::string token;
  std::string refresh;
  qv_->readOnDisk([&](const Q& onDisk) {
    token = onDisk.IAMToken;
    refresh = onDisk.IAMRefreshToken;
  });
  if (refresh.empty() || refresh == refused || !session::SameIAMLogin(ours, token)) return false;
  qv_->changeInMemory([&](Q& d) {
    d.IAMToken = token;
    d.IAMRefreshToken = refresh;
  });
  return true;
}

// Settings both files carry: host first, then the Cloud Foundry file.
void repository::SetColorEnabled(const std::string& v) {
  Set(*qv_, &Q::ColorEnabled, v);
  cf_.SetColorEnabled(v);
}
void repository::SetLocale(const std::string& v) {
  Set(*qv_, &Q::Locale, v);
  cf_.SetLocale(v);
}
void repository::SetSSLDisabled(bool v) {
  Set(*qv_, &Q::SSLDisabled, v);
  cf_.SetSSLDisabled(v);
}
void repository::SetTrace(const std::string& v) {
  Set(*qv_, &Q::Trace, v);
  cf_.SetTrace(v);
}

Region repository::CurrentRegion() {
  return qv_->read([](const Q& d) { return Region{d.RegionID, d.Region}; });
}
void repository::SetRegion(const Region& region) {
  qv_->write([&](Q& d) {
    d.Region = region.Name;
    d.RegionID = region.MCCPID;
  });
}

bool repository::HasAPIEndpoint() { return !APIEndpoint().empty(); }
bool repository::HasTargetedAccount() { return !CurrentAccount().GUID.empty(); }
bool repository::HasTargetedRegion() { return !Get(*qv_, &Q::Region).empty(); }
bool repository::HasTargetedResourceGroup() {
  const ResourceGroup group = CurrentResourceGroup();
  return !group.GUID.empty() && !group.Name.empty();
}
bool repository::HasTargetedCF() { return cf_.HasAPIEndpoint(); }
bool repository::HasTargetedCFEE() { return HasTargetedCF() && Get(*qv_, &Q::CFEETargeted); }
bool repository::HasTargetedPublicCF() { return HasTargetedCF() && !Get(*qv_, &Q::CFEETargeted); }

std::pair<PluginRepo, bool> repository::PluginRepo(const std::string& name) {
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

void repository::SetPluginRepo(const configuration::PluginRepo& repo) {
  qv_->write([&](Q& d) {
    if (!d.PluginRepos) d.PluginRepos.emplace();
    d.PluginRepos->push_back(repo);
  });
}

void repository::UnsetPluginRepo(const std::string& name) {
  const std::string wanted = text::ToLowerUnicode(name);
  qv_->write([&](Q& d) {
    if (!d.PluginRepos) return;
    auto& repos = *d.PluginRepos;
    auto it = std::find_if(repos.begin(), repos.end(),
                           [&](const configuration::PluginRepo& r) { return text::ToLowerUnicode(r.Name) == wanted; });
    if (it != repos.end()) repos.erase(it);
  });
}

void repository::ClearSession() {
  qv_->write([](Q& d) {
    d.IAMToken.clear();
    d.IAMRefreshToken.clear();
    d.Account = {};
    d.ResourceGroup = {};
    d.LoginAt = Time{};
  });
  cf_.ClearSession();
}

void repository::UnsetAPI() {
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
std::string repository::iamToken() { return IAMToken(); }

bool repository::IsLoggedIn() { return !iamToken().empty() || cf_.IsLoggedIn(); }
bool repository::IsLoggedInWithServiceID() {
  const std::string token = iamToken();
  return !token.empty() && session::NewIAMTokenInfo(token).SubjectType == "ServiceId";
}
std::string repository::UserEmail() {
  std::string email = session::NewIAMTokenInfo(iamToken()).UserEmail;
  return email.empty() ? cf_.UserEmail() : email;
}
std::string repository::UserDisplayText() {
  session::IAMTokenInfo info = session::NewIAMTokenInfo(iamToken());
  return info.UserEmail.empty() ? info.Subject : info.UserEmail;
}
std::string repository::IAMID() { return session::NewIAMTokenInfo(iamToken()).IAMID; }
std::string repository::IMSAccountID() { return session::NewIAMTokenInfo(iamToken()).Accounts.IMSAccountID; }

}  // namespace monitoring::sdk::configuration
