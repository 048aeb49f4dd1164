#include "sdk/plugin/context.hpp"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iostream>

#include "os/environment.hpp"
#include "sdk/configuration/env.hpp"
#include "sdk/configuration/paths.hpp"
#include "sdk/repository/read_writer.hpp"
#include "text/visible.hpp"

namespace monitoring::sdk::plugin {
namespace {

using configuration::CFConfig;
using configuration::ReadWriter;

// The environment value when set, else the host key; the key is read first
// so the host file is loaded at the same point either way.
std::string envOrConfig(const configuration::Env& env, const std::string& fromConfig) {
  std::string fromEnv = env.Get();
  return fromEnv.empty() ? fromConfig : fromEnv;
}

// The store of a program built without the SDK surface: it holds nothing,
// so every getter gives its default, and it refuses every change.
class absentPluginConfig final : public PluginConfig {
 public:
  Status Erase(const std::string&) override { return refuse(); }
  bool Exists(const std::string&) override { return false; }
  std::optional<nlohmann::json> Get(const std::string&) override { return std::nullopt; }
  Lookup<bool> GetBool(const std::string&) override { return {}; }
  Lookup<bool> GetBoolWithDefault(const std::string&, bool defaultValue) override { return {defaultValue, {}}; }
  Lookup<double> GetFloat(const std::string&) override { return {}; }
  Lookup<std::vector<double>> GetFloatSlice(const std::string&) override { return {}; }
  Lookup<double> GetFloatWithDefault(const std::string&, double defaultValue) override { return {defaultValue, {}}; }
  Lookup<int> GetInt(const std::string&) override { return {}; }
  Lookup<std::vector<int>> GetIntSlice(const std::string&) override { return {}; }
  Lookup<int> GetIntWithDefault(const std::string&, int defaultValue) override { return {defaultValue, {}}; }
  Lookup<std::string> GetString(const std::string&) override { return {}; }
  Lookup<nlohmann::json> GetStringMap(const std::string&) override { return {}; }
  Lookup<std::map<std::string, std::string>> GetStringMapString(const std::string&) override { return {}; }
  Lookup<std::vector<std::string>> GetStringSlice(const std::string&) override { return {}; }
  Lookup<std::string> GetStringWithDefault(const std::string&, std::string defaultValue) override {
    return {std::move(defaultValue), {}};
  }
  nlohmann::json GetWithDefault(const std::string&, nlohmann::json defaultValue) override { return defaultValue; }
  Status Set(const std::string&, nlohmann::json) override { return refuse(); }

 private:
  static Status refuse() { return Fail("plugin config: this program has no configuration store", ErrorKind::Config); }
};

std::unique_ptr<PluginConfig> openPluginConfig(const SurfaceParts& parts, std::string path) {
  if (parts.OpenPluginConfig == nullptr) return std::make_unique<absentPluginConfig>();
  return parts.OpenPluginConfig(std::move(path));
}

class cfConfigWrapper final : public CFContext {
 public:
  cfConfigWrapper(CFConfig& cf, decltype(SurfaceParts::RenewUAAToken) renew) : cf_(cf), renew_(renew) {}

  std::string APIEndpoint() override { return cf_.APIEndpoint(); }
  std::string APIVersion() override { return cf_.APIVersion(); }
  configuration::OrganizationFields CurrentOrganization() override { return cf_.CurrentOrganization(); }
  configuration::SpaceFields CurrentSpace() override { return cf_.CurrentSpace(); }
  std::string DopplerEndpoint() override { return cf_.DopplerEndpoint(); }
  bool HasAPIEndpoint() override { return cf_.HasAPIEndpoint(); }
  bool HasTargetedOrganization() override { return cf_.HasTargetedOrganization(); }
  bool HasTargetedSpace() override { return cf_.HasTargetedSpace(); }
  bool IsLoggedIn() override { return cf_.IsLoggedIn(); }
  std::string UAAEndpoint() override { return cf_.UAAEndpoint(); }
  std::string UAARefreshToken() override { return cf_.UAARefreshToken(); }
  std::string UAAToken() override { return cf_.UAAToken(); }
  std::string UserEmail() override { return cf_.UserEmail(); }
  std::string UserGUID() override { return cf_.UserGUID(); }
  std::string Username() override { return cf_.Username(); }

  Result<std::string> RefreshUAAToken() override {
    if (!cf_.HasAPIEndpoint()) return Fail("CloudFoundry API endpoint is not set");
    if (renew_ == nullptr) return Fail("this program does not renew Cloud Foundry tokens");
    const std::string renewedFrom = cf_.UAARefreshToken();
    auto renewed = renew_(cf_.AuthenticationEndpoint(), renewedFrom);
    if (!renewed) return Fail(renewed.error());
    if (cf_.StoreRenewedUAATokens(renewedFrom, renewed->Token, renewed->RefreshToken).outcome ==
        session::RenewedSession::LoggedOut) {
      return Fail(session::SessionEndedError());
    }
    return std::move(renewed->Token);
  }

 private:
  CFConfig& cf_;
  decltype(SurfaceParts::RenewUAAToken) renew_;
};

class pluginContext final : public PluginContext {
 public:
  pluginContext(std::string pluginPath, std::shared_ptr<configuration::ReadWriter> repository, SurfaceParts parts)
      : repository_(std::move(repository)),
        cfConfig_(repository_->CFConfig(), parts.RenewUAAToken),
        pluginConfig_(openPluginConfig(parts, configuration::JoinPath(pluginPath, "config.json"))),
        pluginPath_(std::move(pluginPath)) {}

  std::string APIEndpoint() override {
    if (compareVersion(repository_->SDKVersion(), "0.1.1") >= 0) return repository_->APIEndpoint();
    return repository_->CFConfig().APIEndpoint();
  }
  CFContext& CF() override { return cfConfig_; }
  std::string CFEEEnvID() override { return repository_->CFEEEnvID(); }
  std::string CLIName() override { return configuration::EnvCLIName.Get(); }
  std::string CloudName() override { return repository_->CloudName(); }
  std::string CloudType() override { return repository_->CloudType(); }
  std::string ColorEnabled() override { return envOrConfig(configuration::EnvColor, repository_->ColorEnabled()); }
  std::string CommandNamespace() override { return configuration::EnvPluginNamespace.Get(); }
  std::string ConsoleEndpoint() override { return repository_->ConsoleEndpoint(); }
  configuration::Account CurrentAccount() override { return repository_->CurrentAccount(); }
  configuration::Region CurrentRegion() override { return repository_->CurrentRegion(); }
  configuration::ResourceGroup CurrentResourceGroup() override { return repository_->CurrentResourceGroup(); }
  int HTTPTimeout() override { return repository_->HTTPTimeout(); }
  bool HasAPIEndpoint() override { return !APIEndpoint().empty(); }
  bool HasTargetedAccount() override { return repository_->HasTargetedAccount(); }
  bool HasTargetedCF() override { return repository_->HasTargetedCF(); }
  bool HasTargetedCFEE() override { return repository_->HasTargetedCFEE(); }
  bool HasTargetedPublicCF() override { return repository_->HasTargetedPublicCF(); }
  bool HasTargetedRegion() override { return repository_->HasTargetedRegion(); }
  bool HasTargetedResourceGroup() override { return repository_->HasTargetedResourceGroup(); }
  std::string IAMEndpoint() override { return repository_->IAMEndpoint(); }
  std::string IAMRefreshToken() override { return repository_->IAMRefreshToken(); }
  std::string IAMToken() override { return repository_->IAMToken(); }
  std::string IMSAccountID() override { return repository_->IMSAccountID(); }
  bool IsLoggedIn() override { return repository_->IsLoggedIn(); }
  bool IsLoggedInWithServiceID() override { return repository_->IsLoggedInWithServiceID(); }
  bool IsSSLDisabled() override { return repository_->IsSSLDisabled(); }
  std::string Locale() override { return repository_->Locale(); }
  plugin::PluginConfig& PluginConfig() override { return *pluginConfig_; }
  std::string PluginDirectory() override { return pluginPath_; }
  std::string Trace() override { return envOrConfig(configuration::EnvTrace, repository_->Trace()); }
  std::string UserEmail() override { return repository_->UserEmail(); }
  bool VersionCheckEnabled() override { return !repository_->CheckCLIVersionDisabled(); }
  configuration::ReadWriter& ReadWriter() override { return *repository_; }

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
  cfConfigWrapper cfConfig_;
  std::unique_ptr<plugin::PluginConfig> pluginConfig_;
  std::string pluginPath_;
  std::shared_ptr<http::Transport> transport_;
};

// A piece that is not a plain decimal number counts as 0.
long long versionPiece(std::string_view piece) {
  if (piece.empty() || piece.size() > 18) return 0;
  long long value = 0;
  for (char c : piece) {
    if (c < '0' || c > '9') return 0;
    value = value * 10 + (c - '0');
  }
  return value;
}

std::vector<std::string_view> splitDots(std::string_view text) {
  std::vector<std::string_view> pieces;
  while (true) {
    std::size_t dot = text.find('.');
    pieces.push_back(text.substr(0, dot));
    if (dot == std::string_view::npos) return pieces;
    text.remove_prefix(dot + 1);
  }
}

}  // namespace

int compareVersion(std::string_view a, std::string_view b) {
  auto left = splitDots(a);
  auto right = splitDots(b);
  for (std::size_t i = 0; i < std::max(left.size(), right.size()); ++i) {
    long long x = i < left.size() ? versionPiece(left[i]) : 0;
    long long y = i < right.size() ? versionPiece(right[i]) : 0;
    if (x != y) return x > y ? 1 : -1;
  }
  return 0;
}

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

std::unique_ptr<PluginContext> createPluginContext(std::string pluginPath,
                                                   std::shared_ptr<configuration::ReadWriter> repository,
                                                   SurfaceParts parts) {
  return std::make_unique<pluginContext>(std::move(pluginPath), std::move(repository), parts);
}

std::unique_ptr<PluginContext> InitPluginContext(const std::string& pluginName, SurfaceParts parts,
                                                 std::shared_ptr<configuration::ReadWriter> repository) {
  if (!repository) {
    repository = configuration::NewCoreConfig([](const Error& error) { configurationErrorHandler(error); });
  }
  return createPluginContext(configuration::PluginDir(pluginName), std::move(repository), parts);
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
