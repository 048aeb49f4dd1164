#include "sdk/plugin/context.hpp"

#include <cstdio>
#include <cstdlib>
#include <iostream>

#include "os/environment.hpp"
#include "sdk/configuration/env.hpp"
#include "sdk/repository/read_writer.hpp"
#include "text/visible.hpp"

namespace monitoring::sdk::plugin {
namespace {

// The environment value when set, else the host key; the key is read first
// so the host file is loaded at the same point either way.
std::string envOrConfig(const configuration::Env& env, const std::string& fromConfig) {
  std::string fromEnv = env.Get();
  return fromEnv.empty() ? fromConfig : fromEnv;
}

// The host session over the repository: what this plugin reads of it, and
// the IAM renewal.
class pluginContext final : public PluginContext {
 public:
  explicit pluginContext(std::shared_ptr<configuration::ReadWriter> repository)
      : repository_(std::move(repository)) {}

  std::string ColorEnabled() override { return envOrConfig(configuration::EnvColor, repository_->ColorEnabled()); }
  configuration::Region CurrentRegion() override { return repository_->CurrentRegion(); }
  configuration::ResourceGroup CurrentResourceGroup() override { return repository_->CurrentResourceGroup(); }
  int HTTPTimeout() override { return repository_->HTTPTimeout(); }
  std::string IAMRefreshToken() override { return repository_->IAMRefreshToken(); }
  std::string IAMToken() override { return repository_->IAMToken(); }
  bool IsLoggedIn() override { return repository_->IsLoggedIn(); }
  std::string Locale() override { return repository_->Locale(); }
  std::string Trace() override { return envOrConfig(configuration::EnvTrace, repository_->Trace()); }

  Result<session::RenewedToken> RefreshIAMToken() override { return renewIAMToken(); }
  void UseTransport(std::shared_ptr<http::Transport> transport) override { transport_ = std::move(transport); }

 private:
  Result<session::RenewedToken> renewIAMToken() {
    const char* fromEnv = os::Getenv("IAM_ENDPOINT");
    std::string endpoint = fromEnv != nullptr && *fromEnv != '\0' ? fromEnv : repository_->IAMEndpoint();
    if (endpoint.empty()) return Fail("IAM endpoint is not set");
    return session::RenewIAMSession(*repository_, endpoint, transport_);
  }

  std::shared_ptr<configuration::ReadWriter> repository_;
  std::shared_ptr<http::Transport> transport_;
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

std::unique_ptr<PluginContext> createPluginContext(std::shared_ptr<configuration::ReadWriter> repository) {
  return std::make_unique<pluginContext>(std::move(repository));
}

std::unique_ptr<PluginContext> InitPluginContext(std::shared_ptr<configuration::ReadWriter> repository) {
  if (!repository) {
    repository = configuration::NewCoreConfig([](const Error& error) { configurationErrorHandler(error); });
  }
  return createPluginContext(std::move(repository));
}

int RequestTimeLimitSeconds(int hostHTTPTimeout) {
  // Users set the variable for one run ("make this slow call give up sooner")
  // without touching the host file; a value that is not a positive whole
  // number is ignored rather than turned into "no limit".
  const std::string fromEnv = configuration::EnvHTTPTimeout.Get();
  if (!fromEnv.empty() && fromEnv.size() <= 9 &&
      fromEnv.find_first_not_of("0123456789") == std::string::npos) {
    if (int seconds = std::stoi(fromEnv); seconds > 0) return seconds;
  }
  return hostHTTPTimeout > 0 ? hostHTTPTimeout : 60;
}

}  // namespace monitoring::sdk::plugin
