#pragma once
// A plugin context for the API call and command tests: a fixed access token,
// the targeted region and resource group a test sets (none by default),
// defaults for the rest; it renews nothing.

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

  std::string ColorEnabled() override { return {}; }
  sdk::configuration::Region CurrentRegion() override { return region; }
  sdk::configuration::ResourceGroup CurrentResourceGroup() override { return group; }
  int HTTPTimeout() override { return 0; }
  std::string IAMRefreshToken() override { return {}; }
  bool IsLoggedIn() override { return loggedIn; }
  std::string Locale() override { return "en_US"; }
  Result<sdk::session::RenewedToken> RefreshIAMToken() override { return Fail("not renewable in tests"); }
  void UseTransport(std::shared_ptr<http::Transport>) override {}
  std::string Trace() override { return {}; }

 private:
  std::string iamToken_;
};

}  // namespace monitoring::testing
