#pragma once
// The plugin context: the one object through which a running command reads
// and changes the host session (endpoints, targets, tokens, colour, trace,
// locale), with a few host environment variables overriding the files, IAM
// and UAA token renewal written back into the host files, and the plugin's
// own directory and configuration store. The configuration store and the UAA
// renewal are parts of the SDK surface (src/sdk_surface/), which this plugin
// does not link: they come in through SurfaceParts.

#include <memory>
#include <string>
#include <string_view>

#include "base/error.hpp"
#include "http/http.hpp"
#include "sdk/plugin/plugin_config.hpp"
#include "sdk/session/renewal.hpp"

namespace monitoring::sdk::configuration {
struct Account;
struct Region;
struct ResourceGroup;
struct OrganizationFields;
struct SpaceFields;
class ReadWriter;
class CFConfig;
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
  // Renews the UAA token with the stored refresh token; returns "<type> <token>".
  virtual Result<std::string> RefreshUAAToken() = 0;
  virtual std::string UAAEndpoint() = 0;
  virtual std::string UAARefreshToken() = 0;
  virtual std::string UAAToken() = 0;
  virtual std::string UserEmail() = 0;
  virtual std::string UserGUID() = 0;
  virtual std::string Username() = 0;
};

class PluginContext {
 public:
  virtual ~PluginContext() = default;
  virtual std::string APIEndpoint() = 0;
  virtual CFContext& CF() = 0;
  virtual std::string CFEEEnvID() = 0;
  virtual std::string CLIName() = 0;
  virtual std::string CloudName() = 0;
  virtual std::string CloudType() = 0;
  virtual std::string ColorEnabled() = 0;
  virtual std::string CommandNamespace() = 0;
  virtual std::string ConsoleEndpoint() = 0;
  virtual configuration::Account CurrentAccount() = 0;
  virtual configuration::Region CurrentRegion() = 0;
  virtual configuration::ResourceGroup CurrentResourceGroup() = 0;
  virtual int HTTPTimeout() = 0;
  virtual bool HasAPIEndpoint() = 0;
  virtual bool HasTargetedAccount() = 0;
  virtual bool HasTargetedCF() = 0;
  virtual bool HasTargetedCFEE() = 0;
  virtual bool HasTargetedPublicCF() = 0;
  virtual bool HasTargetedRegion() = 0;
  virtual bool HasTargetedResourceGroup() = 0;
  virtual std::string IAMEndpoint() = 0;
  virtual std::string IAMRefreshToken() = 0;
  virtual std::string IAMToken() = 0;
  virtual std::string IMSAccountID() = 0;
  virtual bool IsLoggedIn() = 0;
  virtual bool IsLoggedInWithServiceID() = 0;
  virtual bool IsSSLDisabled() = 0;
  virtual std::string Locale() = 0;
  virtual plugin::PluginConfig& PluginConfig() = 0;
  virtual std::string PluginDirectory() = 0;
  // Renews the IAM token of the host session at the IAM endpoint
  // (IAM_ENDPOINT overrides the host's) by session::RenewIAMSession, which
  // says what is stored and when.
  virtual Result<session::RenewedToken> RefreshIAMToken() = 0;
  // The transport RefreshIAMToken sends on; until one is given, it fails.
  virtual void UseTransport(std::shared_ptr<http::Transport> transport) { (void)transport; }
  virtual std::string Trace() = 0;
  virtual std::string UserEmail() = 0;
  virtual bool VersionCheckEnabled() = 0;

  // The repository behind the context, for the operations the interface
  // above does not carry.
  virtual configuration::ReadWriter& ReadWriter() = 0;
};

// A renewed UAA session: the new "<type> <token>" and the refresh token to store.
struct UAARenewal {
  std::string Token;
  std::string RefreshToken;
};

// The parts of the context that the SDK surface implements
// (sdk_surface/plugin/context_parts.hpp hands out all of them). No command of
// this plugin keeps settings of its own or holds a Cloud Foundry session, so
// its runtime builds the context without them and the program does not
// contain them: PluginConfig() is then a store that holds nothing and refuses
// every change, and CF().RefreshUAAToken() fails after its endpoint check.
struct SurfaceParts {
  // The store over the file at `path`; nothing is read or created on disk here.
  std::unique_ptr<plugin::PluginConfig> (*OpenPluginConfig)(std::string path) = nullptr;
  // Renews with the refresh token at the UAA server of the authentication endpoint.
  Result<UAARenewal> (*RenewUAAToken)(const std::string& authenticationEndpoint,
                                      const std::string& refreshToken) = nullptr;
};

// Builds the context of this run: a repository over the host files whose
// load and save failures end the process ("configuration error: <text>" on
// standard error, exit status 2), the store of PluginDir(pluginName)/config.json
// and the plugin directory. Also sets the transport's overall time limit from
// RequestTimeLimitSeconds of the host's HTTPTimeout.
// `repository` is the host configuration when the caller has opened it
// already (so the host file is read once per run); null opens it here.
std::unique_ptr<PluginContext> InitPluginContext(const std::string& pluginName, SurfaceParts parts = {},
                                                 std::shared_ptr<configuration::ReadWriter> repository = nullptr);

// The per-request time limit in seconds: CORVANCLOUD_HTTP_TIMEOUT (else
// NIMBREL_HTTP_TIMEOUT) when it is a positive whole number, else the host's
// HTTPTimeout when positive, else 60.
int RequestTimeLimitSeconds(int hostHTTPTimeout);

// The context over a given repository. Nothing is read or created on disk.
std::unique_ptr<PluginContext> createPluginContext(std::string pluginPath,
                                                   std::shared_ptr<configuration::ReadWriter> repository,
                                                   SurfaceParts parts = {});

// The handler InitPluginContext installs: prints and exits with status 2.
[[noreturn]] void configurationErrorHandler(const Error& error);

// Compares dotted versions piece by piece; a missing or non-decimal piece
// counts as 0. Returns -1, 0 or 1.
int compareVersion(std::string_view a, std::string_view b);

}  // namespace monitoring::sdk::plugin
