/*
 * Builds the full plugin context over a configuration repository. Session calls go to the narrower
 * plugin context created over the same repository and environment. Host settings are read from the
 * repository on each call, host variables from the environment, and the Cloud Foundry side through
 * a wrapper over the repository's CFConfig. compareVersion picks which API endpoint to report from
 * the SDK version recorded in the host file. InitFullPluginContext supplies a default repository
 * and the plugin directory, then hands both to createFullPluginContext, which makes the object.
 */
#include "sdk_surface/plugin/full_context.hpp"

#include <algorithm>
#include <vector>

#include "http/curl_transport.hpp"
#include "os/environment.hpp"
#include "sdk/configuration/env.hpp"
#include "sdk/configuration/paths.hpp"
#include "sdk/rest/client.hpp"
#include "sdk/session/session_check.hpp"
#include "sdk_surface/authentication/uaa/uaa.hpp"
#include "sdk_surface/configuration/plugin_paths.hpp"
#include "sdk_surface/repository/full_read_writer.hpp"

namespace monitoring::sdk::plugin {
namespace {

using configuration::CFConfig;

// Forwards every CFContext read to the referenced CFConfig and holds only a reference. In
// fullPluginContext that reference comes from repository_, which is declared, and so initialised,
// before cfConfig_.
class cfConfigWrapper final : public CFContext {
 public:
  explicit cfConfigWrapper(CFConfig& cf) : cf_(cf) {}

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
    namespace uaa = authentication::uaa;
    // Checked first so that no request is built or sent when no API endpoint is stored.
    if (!cf_.HasAPIEndpoint()) return Fail("CloudFoundry API endpoint is not set");
    // Read once and kept, so the same refresh token is both sent to the server and handed to
    // StoreRenewedUAATokens as the one the renewal started from.
    const std::string renewedFrom = cf_.UAARefreshToken();
    // A program of its own, with a transport of its own.
    auto client = uaa::NewClient(uaa::DefaultConfig(cf_.AuthenticationEndpoint()),
                                 rest::NewClient(std::make_shared<http::CurlTransport>()));
    auto renewed = client->GetToken(uaa::RefreshTokenRequest(renewedFrom));
    if (!renewed) return Fail(renewed.error());
    std::string token = renewed->TokenType + " " + renewed->AccessToken;
    // When storing reports LoggedOut, the freshly obtained token is not returned; the caller gets
    // SessionEndedError instead.
    if (cf_.StoreRenewedUAATokens(renewedFrom, token, renewed->RefreshToken).outcome ==
        session::RenewedSession::LoggedOut) {
      return Fail(session::SessionEndedError());
    }
    return token;
  }

 private:
  CFConfig& cf_;
};

// The session calls go to the plugin's own context over the same
// repository; everything else is read here.
class fullPluginContext final : public FullPluginContext {
 public:
  // Member order carries the logic. environment_ comes first, so a null environment is already
  // replaced by os::Getenv when session_ is built from it. session_ takes the repository parameter
  // before it is moved into repository_. pluginConfig_ reads pluginPath before it is moved into
  // pluginPath_. NewPluginConfig does not touch the disk here.
  fullPluginContext(std::string pluginPath, std::shared_ptr<configuration::FullReadWriter> repository,
                    Environment environment)
      : environment_(environment ? std::move(environment) : Environment(os::Getenv)),
        session_(createPluginContext(repository, environment_)),
        repository_(std::move(repository)),
        cfConfig_(repository_->CFConfig()),
        pluginConfig_(NewPluginConfig(configuration::JoinPath(pluginPath, "config.json"))),
        pluginPath_(std::move(pluginPath)) {}

  // The session.
  std::string ColorEnabled() override { return session_->ColorEnabled(); }
  configuration::Region CurrentRegion() override { return session_->CurrentRegion(); }
  configuration::ResourceGroup CurrentResourceGroup() override { return session_->CurrentResourceGroup(); }
  std::string Locale() override { return session_->Locale(); }
  session::HostSession& Session() override { return session_->Session(); }
  int HTTPTimeout() override { return repository_->HTTPTimeout(); }
  std::string IAMRefreshToken() override { return repository_->IAMRefreshToken(); }
  std::string IAMToken() override { return repository_->IAMToken(); }
  bool IsLoggedIn() override { return repository_->IsLoggedIn(); }
  // The environment value when set, else the host key; the key is read
  // first so the host file is loaded at the same point either way.
  std::string Trace() override {
    std::string fromConfig = repository_->Trace();
    std::string fromEnv = configuration::EnvTrace.Get(environment_);
    // For example, an environment value of "true" wins over a host value of "false"; an empty
    // environment value falls back to the host's.
    return fromEnv.empty() ? fromConfig : fromEnv;
  }
  Result<session::RenewedToken> RefreshIAMToken() override {
    session::RenewalSettings settings;
    // The setting is only overridden when the variable is present; otherwise the settings keep
    // their defaults. transport_ stays null until UseTransport is called.
    if (const char* fromEnv = environment_("IAM_ENDPOINT")) settings.Endpoint = fromEnv;
    return session::RenewHostSession(*repository_, settings, transport_);
  }
  void UseTransport(std::shared_ptr<http::Transport> transport) override { transport_ = std::move(transport); }

  std::string APIEndpoint() override {
    // Example: a host SDKVersion of "0.1.1" or "0.2" compares >= 0 and uses the host's endpoint.
    // "0.1.0" or an empty version, whose pieces all count as 0, compares below it and falls back
    // to the Cloud Foundry side.
    if (compareVersion(repository_->SDKVersion(), "0.1.1") >= 0) return repository_->APIEndpoint();
    return repository_->CFConfig().APIEndpoint();
  }
  CFContext& CF() override { return cfConfig_; }
  std::string CFEEEnvID() override { return repository_->CFEEEnvID(); }
  std::string CLIName() override { return configuration::EnvCLIName.Get(environment_); }
  std::string CloudName() override { return repository_->CloudName(); }
  std::string CloudType() override { return repository_->CloudType(); }
  std::string CommandNamespace() override { return configuration::EnvPluginNamespace.Get(environment_); }
  std::string ConsoleEndpoint() override { return repository_->ConsoleEndpoint(); }
  configuration::Account CurrentAccount() override { return repository_->CurrentAccount(); }
  // Goes through APIEndpoint(), so it follows the same version rule rather than a stored flag.
  bool HasAPIEndpoint() override { return !APIEndpoint().empty(); }
  bool HasTargetedAccount() override { return repository_->HasTargetedAccount(); }
  bool HasTargetedCF() override { return repository_->HasTargetedCF(); }
  bool HasTargetedCFEE() override { return repository_->HasTargetedCFEE(); }
  bool HasTargetedPublicCF() override { return repository_->HasTargetedPublicCF(); }
  bool HasTargetedRegion() override { return repository_->HasTargetedRegion(); }
  bool HasTargetedResourceGroup() override { return repository_->HasTargetedResourceGroup(); }
  std::string IAMEndpoint() override { return repository_->IAMEndpoint(); }
  std::string IMSAccountID() override { return repository_->IMSAccountID(); }
  bool IsLoggedInWithServiceID() override { return repository_->IsLoggedInWithServiceID(); }
  bool IsSSLDisabled() override { return repository_->IsSSLDisabled(); }
  plugin::PluginConfig& PluginConfig() override { return *pluginConfig_; }
  std::string PluginDirectory() override { return pluginPath_; }
  std::string UserEmail() override { return repository_->UserEmail(); }
  // The negation of the host's stored disable flag, so an unset flag means the check is enabled.
  bool VersionCheckEnabled() override { return !repository_->CheckCLIVersionDisabled(); }
  configuration::FullReadWriter& ReadWriter() override { return *repository_; }

 private:
  Environment environment_;
  std::unique_ptr<PluginContext> session_;
  std::shared_ptr<configuration::FullReadWriter> repository_;
  cfConfigWrapper cfConfig_;
  std::unique_ptr<plugin::PluginConfig> pluginConfig_;
  std::string pluginPath_;
  std::shared_ptr<http::Transport> transport_;
};

// A piece that is not a plain decimal number counts as 0.
long long versionPiece(std::string_view piece) {
  // Pieces longer than 18 digits count as 0, which keeps value * 10 within long long: eighteen
  // nines is below 2^63. For instance "12" gives 12, while "1a" and "" give 0.
  if (piece.empty() || piece.size() > 18) return 0;
  long long value = 0;
  for (char c : piece) {
    if (c < '0' || c > '9') return 0;
    value = value * 10 + (c - '0');
  }
  return value;
}

// Always yields at least one piece. "1..2" gives "1", "", "2"; a trailing dot adds a final empty
// piece, which versionPiece reads as 0. The pieces are views into text, so the caller's string
// must outlive them.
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

// The shorter version is padded with 0, so "1.2" equals "1.2.0". Pieces compare as numbers, not
// text, so "1.10" is above "1.9".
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

std::unique_ptr<FullPluginContext> createFullPluginContext(std::string pluginPath,
                                                           std::shared_ptr<configuration::FullReadWriter> repository,
                                                           Environment environment) {
  return std::make_unique<fullPluginContext>(std::move(pluginPath), std::move(repository), std::move(environment));
}

std::unique_ptr<FullPluginContext> InitFullPluginContext(const std::string& pluginName,
                                                         std::shared_ptr<configuration::FullReadWriter> repository) {
  // Only a null repository is replaced; the lambda adapts configurationErrorHandler to the handler
  // type that NewFullCoreConfig takes.
  if (!repository) {
    repository = configuration::NewFullCoreConfig([](const Error& error) { configurationErrorHandler(error); });
  }
  // The environment argument is left at its null default, so the constructor substitutes the
  // process environment.
  return createFullPluginContext(configuration::PluginDir(pluginName), std::move(repository));
}

}  // namespace monitoring::sdk::plugin
