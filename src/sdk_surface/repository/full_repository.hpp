/*
 * Declares the two objects that answer the configuration interfaces over one pair of shared config
 * objects, a qvConfig and a cfConfig. cfConfigWrapper gives the CFConfig view. fullRepository
 * gives the FullReadWriter view and owns the other two views by value: session_ (a repository) and
 * cf_ (a cfConfigWrapper). All three views are built from the same two shared pointers, so they
 * read and write the same objects. A CFConfig reference obtained from fullRepository lives only as
 * long as that fullRepository.
 */
#pragma once
// The classes behind FullReadWriter and CFConfig. Internal: use
// full_read_writer.hpp.

#include <memory>

#include "sdk/repository/repository.hpp"
#include "sdk_surface/repository/full_read_writer.hpp"

namespace monitoring::sdk::configuration {

// Holds both config objects, not only the cfConfig, because CFConfig's interface is answered over
// the pair.
class cfConfigWrapper final : public CFConfig {
 public:
  // Takes cfConfig first and qvConfig second, the reverse of fullRepository's constructor. A
  // caller that swaps them is caught only where the two pointer types differ.
  cfConfigWrapper(std::shared_ptr<cfConfig> cf, std::shared_ptr<qvConfig> qv)
      : cf_(std::move(cf)), qv_(std::move(qv)) {}

  std::string APIEndpoint() override;
  std::string APIVersion() override;
  std::string AuthenticationEndpoint() override;
  void ClearSession() override;
  OrganizationFields CurrentOrganization() override;
  SpaceFields CurrentSpace() override;
  std::string DopplerEndpoint() override;
  bool HasAPIEndpoint() override;
  bool HasTargetedOrganization() override;
  bool HasTargetedSpace() override;
  bool IsLoggedIn() override;
  std::string LoggregatorEndpoint() override;
  Time LoginAt() override;
  std::string MinCFCLIVersion() override;
  std::string MinRecommendedCFCLIVersion() override;
  std::string RoutingAPIEndpoint() override;
  std::string SSHOAuthClient() override;
  void SetAPIEndpoint(const std::string& endpoint) override;
  void SetAPIVersion(const std::string& version) override;
  void SetAuthenticationEndpoint(const std::string& endpoint) override;
  void SetDopplerEndpoint(const std::string& endpoint) override;
  void SetLoggregatorEndpoint(const std::string& endpoint) override;
  void SetLoginAt(const Time& loginAt) override;
  void SetMinCFCLIVersion(const std::string& version) override;
  void SetMinRecommendedCFCLIVersion(const std::string& version) override;
  void SetOrganization(const OrganizationFields& org) override;
  void SetRoutingAPIEndpoint(const std::string& endpoint) override;
  void SetSSHOAuthClient(const std::string& client) override;
  void SetSpace(const SpaceFields& space) override;
  void SetUAAEndpoint(const std::string& endpoint) override;
  void SetUAARefreshToken(const std::string& token) override;
  void SetUAAToken(const std::string& token) override;
  session::StoredRenewal StoreRenewedUAATokens(const std::string& renewedFrom, const std::string& token,
                                       const std::string& refreshToken) override;
  std::string UAAEndpoint() override;
  std::string UAARefreshToken() override;
  std::string UAAToken() override;
  void UnsetAPI() override;
  std::string UserEmail() override;
  std::string UserGUID() override;
  std::string Username() override;

  // The Cloud Foundry file's own copies of these host settings, kept in step
  // with the host file's (the host reads its own).
  void SetColorEnabled(const std::string& enabled);
  void SetSSLDisabled(bool disabled);
  void SetLocale(const std::string& locale);
  void SetTrace(const std::string& trace);

 private:
  // Shared with the fullRepository that owns this wrapper and with its session_, so a write
  // through one view is seen by the others.
  std::shared_ptr<cfConfig> cf_;
  std::shared_ptr<qvConfig> qv_;
};

// Owns its session_ and cf_ views as members rather than through pointers. The views therefore
// need no separate lifetime management, but they cannot outlive this object.
class fullRepository final : public FullReadWriter {
 public:
  // Members are built in declaration order: qv_, session_, then cf_. The pointers are copied, not
  // moved, because qv and cf are each handed to more than one member.
  fullRepository(std::shared_ptr<qvConfig> qv, std::shared_ptr<cfConfig> cf)
      : qv_(qv), session_(qv, cf), cf_(cf, qv) {}

  std::string APIEndpoint() override;
  std::string CFEEEnvID() override;
  // Hands out a reference to the member wrapper rather than a new object. Callers must not keep it
  // past this fullRepository's lifetime.
  configuration::CFConfig& CFConfig() override { return cf_; }
  std::string CLIInfoEndpoint() override;
  bool CheckCLIVersionDisabled() override;
  void ClearSession() override;
  std::string CloudName() override;
  std::string CloudType() override;
  std::string ColorEnabled() override;
  std::string ConsoleEndpoint() override;
  Account CurrentAccount() override;
  Region CurrentRegion() override;
  ResourceGroup CurrentResourceGroup() override;
  int HTTPTimeout() override;
  bool HasAPIEndpoint() override;
  bool HasTargetedAccount() override;
  bool HasTargetedCF() override;
  bool HasTargetedCFEE() override;
  bool HasTargetedPublicCF() override;
  bool HasTargetedRegion() override;
  bool HasTargetedResourceGroup() override;
  std::string IAMEndpoint() override;
  std::string IAMID() override;
  std::string IAMRefreshToken() override;
  std::string IAMToken() override;
  std::string IMSAccountID() override;
  bool IsLoggedIn() override;
  bool IsLoggedInWithServiceID() override;
  bool IsSSLDisabled() override;
  std::string Locale() override;
  Time LoginAt() override;
  std::pair<configuration::PluginRepo, bool> PluginRepo(const std::string& name) override;
  std::vector<configuration::PluginRepo> PluginRepos() override;
  std::string SDKVersion() override;
  void SetAPIEndpoint(const std::string& endpoint) override;
  void SetAccount(const Account& account) override;
  void SetCFEEEnvID(const std::string& envID) override;
  void SetCFEETargeted(bool targeted) override;
  void SetCLIInfoEndpoint(const std::string& endpoint) override;
  void SetCheckCLIVersionDisabled(bool disabled) override;
  void SetCloudName(const std::string& name) override;
  void SetCloudType(const std::string& type) override;
  void SetColorEnabled(const std::string& enabled) override;
  void SetConsoleEndpoint(const std::string& endpoint) override;
  void SetHTTPTimeout(int timeout) override;
  void SetIAMEndpoint(const std::string& endpoint) override;
  void SetIAMRefreshToken(const std::string& token) override;
  void SetIAMToken(const std::string& token) override;
  session::StoredRenewal StoreRenewedIAMTokens(const std::string& renewedFrom, const std::string& token,
                                      const std::string& refreshToken) override;
  bool AdoptStoredIAMSession(const std::string& refused) override;
  void SetLocale(const std::string& locale) override;
  void SetLoginAt(const Time& loginAt) override;
  void SetPluginRepo(const configuration::PluginRepo& repo) override;
  void SetRegion(const Region& region) override;
  void SetResourceGroup(const ResourceGroup& group) override;
  void SetSSLDisabled(bool disabled) override;
  void SetTrace(const std::string& trace) override;
  void SetUpdateCheckInterval(std::chrono::nanoseconds interval) override;
  void SetUpdateNotificationInterval(std::chrono::nanoseconds interval) override;
  void SetUpdateRetryCheckInterval(std::chrono::nanoseconds interval) override;
  void SetUsageStatsDisabled(bool disabled) override;
  std::string Trace() override;
  void UnsetAPI() override;
  void UnsetPluginRepo(const std::string& name) override;
  std::chrono::nanoseconds UpdateCheckInterval() override;
  std::chrono::nanoseconds UpdateNotificationInterval() override;
  std::chrono::nanoseconds UpdateRetryCheckInterval() override;
  bool UsageStatsDisabled() override;
  std::string UserDisplayText() override;
  std::string UserEmail() override;

 private:
  std::string iamToken();
  std::shared_ptr<qvConfig> qv_;
  // Declared before cf_, so it is constructed before the wrapper and destroyed after it.
  repository session_;  // what the plugin reads, over the same files
  // Arguments go in cf-then-qv order to match cfConfigWrapper's constructor.
  cfConfigWrapper cf_;
};

}  // namespace monitoring::sdk::configuration
