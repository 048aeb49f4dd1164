/*
 * Builds the configuration repository from two persistors and answers its getters from the host
 * record. The factories go from paths to disk persistors, then to two file objects: one for the
 * host data and one for the Cloud Foundry data. Plain getters read one field each through
 * file_access::Get. The IAM renewal and adoption methods treat the in-memory record and the file
 * on disk separately.
 */
#include "sdk/repository/repository.hpp"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "sdk/configuration/paths.hpp"
#include "sdk/repository/file_access.hpp"
#include "sdk/session/claims.hpp"

namespace monitoring::sdk::configuration {

using file_access::Get;
using Q = QVConfigData;

std::shared_ptr<qvConfig> createNimbrelConfigFromPersistor(std::shared_ptr<Persistor> persistor,
                                                           ErrorHandler errHandler) {
  return std::make_shared<qvConfig>(NewQVConfigData(), std::move(persistor), std::move(errHandler));
}

std::shared_ptr<cfConfig> createCFConfigFromPersistor(std::shared_ptr<Persistor> persistor, ErrorHandler errHandler) {
  CFConfigData data = NewCFConfigData();
  if (!persistor->Exists()) {
    data.PluginRepos = std::vector<PluginRepo>{{"CF-Community", CFCommunityPluginRepoURL()}};
  }
  return std::make_shared<cfConfig>(std::move(data), std::move(persistor), std::move(errHandler));
}

std::unique_ptr<ReadWriter> NewCoreConfigFromPersistor(std::shared_ptr<Persistor> cfPersistor,
                                                       std::shared_ptr<Persistor> qvPersistor,
                                                       ErrorHandler errHandler) {
  // errHandler is copied into the host file object and then moved into the Cloud Foundry one, so
  // both report to the same handler.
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

std::string repository::ColorEnabled() { return Get(*qv_, &Q::ColorEnabled); }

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

std::string repository::Locale() { return Get(*qv_, &Q::Locale); }

std::string repository::Trace() { return Get(*qv_, &Q::Trace); }

session::StoredRenewal repository::StoreRenewedIAMTokens(const std::string& renewedFrom, const std::string& token,
                                                const std::string& refreshToken) {
  // Both tokens go to session::StoreRenewed together with their key names in the file, and
  // SameIAMLogin is the comparison it is given.
  return session::StoreRenewed(*qv_, &Q::IAMToken, "IAMToken", &Q::IAMRefreshToken, "IAMRefreshToken",
                                   renewedFrom, token, refreshToken, session::SameIAMLogin);
}

// Adopts the tokens on disk only when three things hold: the refresh token there is non-empty, it
// differs from `refused`, and SameIAMLogin holds between the in-memory and on-disk access tokens.
// Only the in-memory record is then changed; nothing is written to the file.
bool repository::AdoptStoredIAMSession(const std::string& refused) {
  // Read through the ordinary getter before the disk read, so the comparison uses the token held
  // in memory.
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

Region repository::CurrentRegion() {
  // One read call fills both fields, so the region id and the name come from the same state of the
  // record.
  return qv_->read([](const Q& d) { return Region{d.RegionID, d.Region}; });
}

// The Cloud Foundry side's access token counts as a login as well.
bool repository::IsLoggedIn() { return !IAMToken().empty() || !Get(*cf_, &CFConfigData::AccessToken).empty(); }

}  // namespace monitoring::sdk::configuration
