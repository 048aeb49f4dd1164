#pragma once
// The plugin context as the SDK offers it to any plugin: the session calls
// of PluginContext (the ones this plugin makes) and, besides them, every
// other host setting, the Cloud Foundry side with its UAA token renewal, and
// the plugin's own directory and configuration store. Nothing of it is
// read or created on disk before it is used.

#include <memory>
#include <string>
#include <string_view>

#include "base/environment.hpp"
#include "base/error.hpp"
#include "http/http.hpp"
#include "sdk/plugin/context.hpp"
#include "sdk/session/renewal.hpp"
#include "sdk_surface/plugin/plugin_config.hpp"

namespace monitoring::sdk::configuration {
struct Account;
struct OrganizationFields;
struct SpaceFields;
class FullReadWriter;
}  // namespace monitoring::sdk::configuration

namespace monitoring::sdk::plugin {

// The Cloud Foundry side of the session.
class CFContext {
 public:
  virtual ~CFContext() = default;
  virtual std::string APIEndpoint() = 0;
  virtual std::string APIVersion() = 0;
  virtual configuration::OrganizationFields CurrentOrganization() = 0;
  virtual configuration::SpaceFields CurrentSpace() = 0;
  virtual std::string DopplerEndpoint() = 0;
  virtual bool HasAPIEndpoint() = 0;
  virtual bool HasTargetedOrganization() = 0;
  virtual bool HasTargetedSpace() = 0;
  virtual bool IsLoggedIn() = 0;
  // Renews the UAA token with the stored refresh token at the UAA server of
  // the authentication endpoint, on a transport of its own; stores the new
  // pair only onto the session it renewed from; returns "<type> <token>".
  virtual Result<std::string> RefreshUAAToken() = 0;
  virtual std::string UAAEndpoint() = 0;
  virtual std::string UAARefreshToken() = 0;
  virtual std::string UAAToken() = 0;
  virtual std::string UserEmail() = 0;
  virtual std::string UserGUID() = 0;
  virtual std::string Username() = 0;
};

class FullPluginContext : public PluginContext {
 public:
  // The host's, without the environment's override.
  virtual int HTTPTimeout() = 0;
  virtual std::string IAMRefreshToken() = 0;
  // "<type> <token>" as the host file holds it.
  virtual std::string IAMToken() = 0;
  // An IAM or a Cloud Foundry access token is stored.
  virtual bool IsLoggedIn() = 0;
  // Renews the IAM token of the host session at the IAM endpoint
  // (IAM_ENDPOINT overrides the host's) by session::RenewHostSession, which
  // says what is stored and when.
  virtual Result<session::RenewedToken> RefreshIAMToken() = 0;
  // The transport RefreshIAMToken sends on; until one is given, it fails.
  virtual void UseTransport(std::shared_ptr<http::Transport> transport) = 0;
  // CORVANCLOUD_TRACE (else NIMBREL_TRACE) when set, else the host's.
  virtual std::string Trace() = 0;

  // The host's APIEndpoint when the host file was written by SDK 0.1.1 or
  // later, else the Cloud Foundry side's.
  virtual std::string APIEndpoint() = 0;
  virtual CFContext& CF() = 0;
  virtual std::string CFEEEnvID() = 0;
  virtual std::string CLIName() = 0;  // CORVANCLOUD_CLI, else NIMBREL_CLI; never the files
  virtual std::string CloudName() = 0;
  virtual std::string CloudType() = 0;
  virtual std::string CommandNamespace() = 0;  // likewise CORVANCLOUD_PLUGIN_NAMESPACE
  virtual std::string ConsoleEndpoint() = 0;
  virtual configuration::Account CurrentAccount() = 0;
  virtual bool HasAPIEndpoint() = 0;  // APIEndpoint() non-empty
  virtual bool HasTargetedAccount() = 0;
  virtual bool HasTargetedCF() = 0;
  virtual bool HasTargetedCFEE() = 0;
  virtual bool HasTargetedPublicCF() = 0;
  virtual bool HasTargetedRegion() = 0;
  virtual bool HasTargetedResourceGroup() = 0;
  virtual std::string IAMEndpoint() = 0;
  virtual std::string IMSAccountID() = 0;
  virtual bool IsLoggedInWithServiceID() = 0;
  virtual bool IsSSLDisabled() = 0;
  virtual plugin::PluginConfig& PluginConfig() = 0;
  virtual std::string PluginDirectory() = 0;
  virtual std::string UserEmail() = 0;
  virtual bool VersionCheckEnabled() = 0;

  // The repository behind the context, for the operations the interface
  // above does not carry.
  virtual configuration::FullReadWriter& ReadWriter() = 0;
};

// The context of a run of the plugin `pluginName`: over `repository` when
// given, else over a repository of the host files whose load and save
// failures end the process (configurationErrorHandler); its directory is
// PluginDir(pluginName), its store that directory's config.json.
std::unique_ptr<FullPluginContext> InitFullPluginContext(const std::string& pluginName,
                                                         std::shared_ptr<configuration::FullReadWriter> repository = nullptr);

// The context over a given repository and plugin directory.
// The host variables it answers with (colour, trace, command-line name,
// namespace, IAM_ENDPOINT) are read from `environment`, by default the
// process's.
std::unique_ptr<FullPluginContext> createFullPluginContext(std::string pluginPath,
                                                           std::shared_ptr<configuration::FullReadWriter> repository,
                                                           Environment environment = nullptr);

// Compares dotted versions piece by piece; a missing or non-decimal piece
// counts as 0. Returns -1, 0 or 1.
int compareVersion(std::string_view a, std::string_view b);

}  // namespace monitoring::sdk::plugin
