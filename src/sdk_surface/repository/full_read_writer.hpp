#pragma once
// The configuration repository as the SDK offers it to any program: besides
// what this plugin reads (ReadWriter), every other host setting with its
// setter, and the Cloud Foundry side as CFConfig. Getters read under the
// file's shared lock (loading the file at the first access); setters rewrite
// the file before they return. No operation returns an error: load and save
// failures go to the handler given at construction, getters then answer from
// the record, setters keep the change in memory.

#include <chrono>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "sdk/configuration/config_file.hpp"
#include "sdk/configuration/persistor.hpp"
#include "sdk/configuration/records.hpp"
#include "sdk/configuration/time.hpp"
#include "sdk/repository/read_writer.hpp"
#include "sdk/session/renewed_save.hpp"

namespace monitoring::sdk::configuration {

class CFConfig {
 public:
  virtual ~CFConfig() = default;

  virtual std::string APIEndpoint() = 0;  // Target
  virtual std::string APIVersion() = 0;
  virtual std::string AuthenticationEndpoint() = 0;  // AuthorizationEndpoint
  virtual void ClearSession() = 0;
  virtual OrganizationFields CurrentOrganization() = 0;
  virtual SpaceFields CurrentSpace() = 0;
  virtual std::string DopplerEndpoint() = 0;
  virtual bool HasAPIEndpoint() = 0;  // APIVersion and Target both set
  virtual bool HasTargetedOrganization() = 0;
  virtual bool HasTargetedSpace() = 0;
  virtual bool IsLoggedIn() = 0;
  virtual std::string LoggregatorEndpoint() = 0;
  virtual Time LoginAt() = 0;
  virtual std::string MinCFCLIVersion() = 0;             // MinCLIVersion
  virtual std::string MinRecommendedCFCLIVersion() = 0;  // MinRecommendedCLIVersion
  virtual std::string RoutingAPIEndpoint() = 0;
  virtual std::string SSHOAuthClient() = 0;
  virtual void SetAPIEndpoint(const std::string& endpoint) = 0;
  virtual void SetAPIVersion(const std::string& version) = 0;
  virtual void SetAuthenticationEndpoint(const std::string& endpoint) = 0;
  virtual void SetDopplerEndpoint(const std::string& endpoint) = 0;
  virtual void SetLoggregatorEndpoint(const std::string& endpoint) = 0;
  virtual void SetLoginAt(const Time& loginAt) = 0;
  virtual void SetMinCFCLIVersion(const std::string& version) = 0;
  virtual void SetMinRecommendedCFCLIVersion(const std::string& version) = 0;
  virtual void SetOrganization(const OrganizationFields& org) = 0;
  virtual void SetRoutingAPIEndpoint(const std::string& endpoint) = 0;
  virtual void SetSSHOAuthClient(const std::string& client) = 0;
  virtual void SetSpace(const SpaceFields& space) = 0;
  virtual void SetUAAEndpoint(const std::string& endpoint) = 0;
  // Token writes keep every key of the file, also those this program does not know.
  virtual void SetUAARefreshToken(const std::string& token) = 0;
  virtual void SetUAAToken(const std::string& token) = 0;
  // The Cloud Foundry counterpart of ReadWriter::StoreRenewedIAMTokens.
  virtual session::StoredRenewal StoreRenewedUAATokens(const std::string& renewedFrom, const std::string& token,
                                              const std::string& refreshToken) = 0;
  virtual std::string UAAEndpoint() = 0;      // UaaEndpoint
  virtual std::string UAARefreshToken() = 0;  // RefreshToken
  virtual std::string UAAToken() = 0;         // AccessToken
  virtual void UnsetAPI() = 0;
  virtual std::string UserEmail() = 0;
  virtual std::string UserGUID() = 0;
  virtual std::string Username() = 0;
};

class FullReadWriter : public ReadWriter {
 public:
  virtual std::string APIEndpoint() = 0;
  virtual std::string CFEEEnvID() = 0;
  virtual configuration::CFConfig& CFConfig() = 0;
  virtual std::string CLIInfoEndpoint() = 0;
  virtual bool CheckCLIVersionDisabled() = 0;
  // Host: tokens, account, resource group and login time cleared (one
  // write); then the Cloud Foundry side's ClearSession.
  virtual void ClearSession() = 0;
  virtual std::string CloudName() = 0;
  virtual std::string CloudType() = 0;
  virtual std::string ConsoleEndpoint() = 0;
  virtual Account CurrentAccount() = 0;
  virtual bool HasAPIEndpoint() = 0;
  virtual bool HasTargetedAccount() = 0;
  virtual bool HasTargetedCF() = 0;
  virtual bool HasTargetedCFEE() = 0;
  virtual bool HasTargetedPublicCF() = 0;
  virtual bool HasTargetedRegion() = 0;
  virtual bool HasTargetedResourceGroup() = 0;  // GUID and Name both set
  virtual std::string IAMID() = 0;
  virtual std::string IMSAccountID() = 0;
  virtual bool IsLoggedInWithServiceID() = 0;
  virtual bool IsSSLDisabled() = 0;
  virtual Time LoginAt() = 0;
  // The first entry whose name matches ignoring case, and true; else an
  // empty record and false.
  virtual std::pair<configuration::PluginRepo, bool> PluginRepo(const std::string& name) = 0;
  virtual std::vector<configuration::PluginRepo> PluginRepos() = 0;
  virtual std::string SDKVersion() = 0;
  virtual void SetAPIEndpoint(const std::string& endpoint) = 0;
  virtual void SetAccount(const Account& account) = 0;
  virtual void SetCFEEEnvID(const std::string& envID) = 0;
  virtual void SetCFEETargeted(bool targeted) = 0;
  virtual void SetCLIInfoEndpoint(const std::string& endpoint) = 0;
  virtual void SetCheckCLIVersionDisabled(bool disabled) = 0;
  virtual void SetCloudName(const std::string& name) = 0;
  virtual void SetCloudType(const std::string& type) = 0;
  // Written to the host file, then to the Cloud Foundry file.
  virtual void SetColorEnabled(const std::string& enabled) = 0;
  virtual void SetConsoleEndpoint(const std::string& endpoint) = 0;
  virtual void SetHTTPTimeout(int timeout) = 0;
  virtual void SetIAMEndpoint(const std::string& endpoint) = 0;
  // Token writes keep every key of the file, also those this program does not know.
  virtual void SetIAMRefreshToken(const std::string& token) = 0;
  virtual void SetIAMToken(const std::string& token) = 0;
  virtual void SetLocale(const std::string& locale) = 0;
  virtual void SetLoginAt(const Time& loginAt) = 0;
  // Appends; an entry of the same name is not replaced.
  virtual void SetPluginRepo(const configuration::PluginRepo& repo) = 0;
  virtual void SetRegion(const Region& region) = 0;
  virtual void SetResourceGroup(const ResourceGroup& group) = 0;
  virtual void SetSSLDisabled(bool disabled) = 0;
  virtual void SetTrace(const std::string& trace) = 0;
  virtual void SetUpdateCheckInterval(std::chrono::nanoseconds interval) = 0;
  virtual void SetUpdateNotificationInterval(std::chrono::nanoseconds interval) = 0;
  virtual void SetUpdateRetryCheckInterval(std::chrono::nanoseconds interval) = 0;
  virtual void SetUsageStatsDisabled(bool disabled) = 0;
  // Host endpoints and region cleared (one write), then CFEETargeted and
  // CFEEEnvID (one write each), then the Cloud Foundry side's UnsetAPI.
  virtual void UnsetAPI() = 0;
  // Removes the first entry whose lower-cased name matches; rewrites the
  // file even when nothing matched.
  virtual void UnsetPluginRepo(const std::string& name) = 0;
  virtual std::chrono::nanoseconds UpdateCheckInterval() = 0;
  virtual std::chrono::nanoseconds UpdateNotificationInterval() = 0;
  virtual std::chrono::nanoseconds UpdateRetryCheckInterval() = 0;
  virtual bool UsageStatsDisabled() = 0;
  virtual std::string UserDisplayText() = 0;
  virtual std::string UserEmail() = 0;
};

// The repository over the host files of ConfigDir().
std::unique_ptr<FullReadWriter> NewFullCoreConfig(ErrorHandler errHandler);
std::unique_ptr<FullReadWriter> NewFullCoreConfigFromPath(const std::string& cfConfigPath,
                                                          const std::string& configPath, ErrorHandler errHandler);
// Nothing is loaded here; the only access is cfPersistor->Exists(), which
// decides whether the Cloud Foundry record starts with the community plugin
// repository.
std::unique_ptr<FullReadWriter> NewFullCoreConfigFromPersistor(std::shared_ptr<Persistor> cfPersistor,
                                                               std::shared_ptr<Persistor> qvPersistor,
                                                               ErrorHandler errHandler);

}  // namespace monitoring::sdk::configuration
