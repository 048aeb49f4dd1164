#pragma once
// A plugin context for the API call and command tests: a fixed access token,
// the targeted region and resource group a test sets (none by default),
// defaults for the rest. The API calls read nothing but IAMToken(); the accessors that hand
// out references to the host objects are never reached and abort if they are.

#include <cstdlib>
#include <string>
#include <utility>

#include "sdk/configuration/records.hpp"
#include "sdk/plugin/context.hpp"

namespace monitoring::testing {

class FakePluginContext final : public sdk::plugin::PluginContext {
 public:
  explicit FakePluginContext(std::string iamToken) : iamToken_(std::move(iamToken)) {}

  std::string IAMToken() override {
    ++tokenReads;
    return iamToken_;
  }
  int tokenReads = 0;
  sdk::configuration::Region region;        // what the host targets; empty: nothing
  sdk::configuration::ResourceGroup group;  // likewise
  bool loggedIn = true;

  std::string APIEndpoint() override { return {}; }
  sdk::plugin::CFContext& CF() override { std::abort(); }
  std::string CFEEEnvID() override { return {}; }
  std::string CLIName() override { return "corvancloud"; }
  std::string CloudName() override { return {}; }
  std::string CloudType() override { return {}; }
  std::string ColorEnabled() override { return {}; }
  std::string CommandNamespace() override { return "monitoring"; }
  std::string ConsoleEndpoint() override { return {}; }
  sdk::configuration::Account CurrentAccount() override { return {}; }
  sdk::configuration::Region CurrentRegion() override { return region; }
  sdk::configuration::ResourceGroup CurrentResourceGroup() override { return group; }
  int HTTPTimeout() override { return 0; }
  bool HasAPIEndpoint() override { return true; }
  bool HasTargetedAccount() override { return true; }
  bool HasTargetedCF() override { return false; }
  bool HasTargetedCFEE() override { return false; }
  bool HasTargetedPublicCF() override { return false; }
  bool HasTargetedRegion() override { return true; }
  bool HasTargetedResourceGroup() override { return !group.Name.empty(); }
  std::string IAMEndpoint() override { return {}; }
  std::string IAMRefreshToken() override { return {}; }
  std::string IMSAccountID() override { return {}; }
  bool IsLoggedIn() override { return loggedIn; }
  bool IsLoggedInWithServiceID() override { return false; }
  bool IsSSLDisabled() override { return false; }
  std::string Locale() override { return "en_US"; }
  sdk::plugin::PluginConfig& PluginConfig() override { std::abort(); }
  std::string PluginDirectory() override { return {}; }
  Result<sdk::session::RenewedToken> RefreshIAMToken() override { return Fail("not renewable in tests"); }
  std::string Trace() override { return {}; }
  std::string UserEmail() override { return {}; }
  bool VersionCheckEnabled() override { return false; }
  sdk::configuration::ReadWriter& ReadWriter() override { std::abort(); }

 private:
  std::string iamToken_;
};

}  // namespace monitoring::testing
