#include "sdk/plugin/context.hpp"

#include <cstdio>
#include <cstdlib>
#include <iostream>

#include "sdk/configuration/env.hpp"
#include "sdk/repository/read_writer.hpp"
#include "text/visible.hpp"

namespace monitoring::sdk::plugin {
namespace {

// The environment value when set, else the host key; the key is read first
// so the host file is loaded at the same point either way.
std::string envOrConfig(const configuration::Env& env, const Environment& environment, const std::string& fromConfig) {
  std::string fromEnv = env.Get(environment);
  return fromEnv.empty() ? fromConfig : fromEnv;
}

// The host session over the repository: what this plugin reads of it.
class pluginContext final : public PluginContext {
 public:
  pluginContext(std::shared_ptr<configuration::ReadWriter> repository, Environment environment)
      : environment_(std::move(environment)), repository_(std::move(repository)) {}

  std::string ColorEnabled() override {
    return envOrConfig(configuration::EnvColor, environment_, repository_->ColorEnabled());
  }
  configuration::Region CurrentRegion() override { return repository_->CurrentRegion(); }
  configuration::ResourceGroup CurrentResourceGroup() override { return repository_->CurrentResourceGroup(); }
  std::string Locale() override { return repository_->Locale(); }
  session::HostSession& Session() override { return *repository_; }

 private:
  Environment environment_;
  std::shared_ptr<configuration::ReadWriter> repository_;
};

}  // namespace

void configurationErrorHandler(const Error& error) {
  std::cout.flush();
  // The message names the host file's path, which comes from the
  // environment (CORVANCLOUD_CONFIG_HOME), and may quote what the file holds.
  std::cerr << "configuration error: " << text::Visible(error.message) << "\n";
  std::cerr.flush();
  std::fflush(nullptr);
  // Leave without running destructors: the failing file object still holds
  // its lock on this thread.
  std::_Exit(2);
}

std::unique_ptr<PluginContext> createPluginContext(std::shared_ptr<configuration::ReadWriter> repository,
                                                   Environment environment) {
  if (!environment) environment = configuration::ProcessEnvironment();
  return std::make_unique<pluginContext>(std::move(repository), std::move(environment));
}

std::unique_ptr<PluginContext> InitPluginContext(std::shared_ptr<configuration::ReadWriter> repository) {
  if (!repository) {
    repository = configuration::NewCoreConfig([](const Error& error) { configurationErrorHandler(error); });
  }
  return createPluginContext(std::move(repository));
}

}  // namespace monitoring::sdk::plugin
