#pragma once
// The plugin context: the host session as a running command of this plugin
// reads it (targets, colour, locale, and the host session itself, which the
// run's session check renews), with the colour variables overriding the
// host file. It carries exactly the calls this plugin makes; the context the
// SDK offers other plugins, with its own token renewal, the Cloud Foundry
// side, the plugin's own configuration store and every other host setting,
// extends it in the SDK surface (sdk_surface/plugin/full_context.hpp).

#include <memory>
#include <string>

#include "base/environment.hpp"
#include "base/error.hpp"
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
  virtual std::string Locale() = 0;
  // The host's session itself, every value as the host file holds it: its
  // tokens and login, the settings kept beside them, and the store a renewal
  // writes to. A run's settings reader and its session check
  // (session::CheckSession) read it; the environment is the run's to hand
  // them.
  virtual session::HostSession& Session() = 0;
};

// Builds the context of this run over `repository`, the host configuration
// the caller has opened already (so the host file is read once per run);
// null opens one here whose load and save failures end the process
// ("configuration error: <text>" on standard error, exit status 2).
std::unique_ptr<PluginContext> InitPluginContext(std::shared_ptr<configuration::ReadWriter> repository = nullptr);

// The context over a given repository. Nothing is read or created on disk.
// The colour variables it answers with are read from `environment`, by
// default the process's.
std::unique_ptr<PluginContext> createPluginContext(std::shared_ptr<configuration::ReadWriter> repository,
                                                   Environment environment = nullptr);

// The handler InitPluginContext installs: prints and exits with status 2.
[[noreturn]] void configurationErrorHandler(const Error& error);

}  // namespace monitoring::sdk::plugin
