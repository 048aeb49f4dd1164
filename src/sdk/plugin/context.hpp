#pragma once
// The plugin context: the host session as a running command of this plugin
// reads it (targets, tokens, colour, trace, locale), with a few host
// environment variables overriding the files, and the IAM token renewal
// written back into the host file. It carries exactly the calls this plugin
// makes; the context the SDK offers other plugins, with the Cloud Foundry
// side, the plugin's own configuration store and every other host setting,
// extends it in the SDK surface (sdk_surface/plugin/full_context.hpp).

#include <memory>
#include <string>

#include "base/environment.hpp"
#include "base/error.hpp"
#include "http/http.hpp"
#include "sdk/session/renewal.hpp"
#include "sdk/session/session_check.hpp"

namespace monitoring::sdk::configuration {
struct Region;
struct ResourceGroup;
class ReadWriter;
}  // namespace monitoring::sdk::configuration

namespace monitoring::sdk::plugin {

class PluginContext {
 public:
  virtual ~PluginContext() = default;
  // CORVANCLOUD_COLOR (else NIMBREL_COLOR) when set, else the host's.
  virtual std::string ColorEnabled() = 0;
  virtual configuration::Region CurrentRegion() = 0;
  virtual configuration::ResourceGroup CurrentResourceGroup() = 0;
  // The host's, without the environment's override.
  virtual int HTTPTimeout() = 0;
  virtual std::string IAMRefreshToken() = 0;
  // "<type> <token>" as the host file holds it.
  virtual std::string IAMToken() = 0;
  // An IAM or a Cloud Foundry access token is stored.
  virtual bool IsLoggedIn() = 0;
  virtual std::string Locale() = 0;
  // Renews the IAM token of the host session at the IAM endpoint
  // (IAM_ENDPOINT overrides the host's) by session::RenewHostSession, which
  // says what is stored and when.
  virtual Result<session::RenewedToken> RefreshIAMToken() = 0;
  // The transport RefreshIAMToken sends on; until one is given, it fails.
  virtual void UseTransport(std::shared_ptr<http::Transport> transport) = 0;
  // CORVANCLOUD_TRACE (else NIMBREL_TRACE) when set, else the host's.
  virtual std::string Trace() = 0;
  // The host's session itself, every value as the host file holds it: what
  // a run's settings reader and its session check (session::CheckSession)
  // read, the environment being the run's to hand them.
  virtual session::HostSession& Session() = 0;
};

// Builds the context of this run over `repository`, the host configuration
// the caller has opened already (so the host file is read once per run);
// null opens one here whose load and save failures end the process
// ("configuration error: <text>" on standard error, exit status 2).
std::unique_ptr<PluginContext> InitPluginContext(std::shared_ptr<configuration::ReadWriter> repository = nullptr);

// The context over a given repository. Nothing is read or created on disk.
// The host variables it answers with (colour, trace, IAM_ENDPOINT) are read
// from `environment`, by default the process's.
std::unique_ptr<PluginContext> createPluginContext(std::shared_ptr<configuration::ReadWriter> repository,
                                                   Environment environment = nullptr);

// The handler InitPluginContext installs: prints and exits with status 2.
[[noreturn]] void configurationErrorHandler(const Error& error);

}  // namespace monitoring::sdk::plugin
