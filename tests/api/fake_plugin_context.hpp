#pragma once
// A plugin context for the command tests: an access token, the targeted
// region and resource group a test sets (none by default), defaults for the
// rest. It is also the host session of the run (its settings and its session
// check), whose renewals are kept in memory: `stored` says what became of
// them.

#include <string>
#include <utility>

#include "sdk/configuration/records.hpp"
#include "sdk/plugin/context.hpp"
#include "sdk/session/session_check.hpp"

namespace monitoring::testing {

class FakePluginContext final : public sdk::plugin::PluginContext, public sdk::session::HostSession {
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
  std::string iamEndpoint;   // the host's IAMEndpoint
  std::string refreshToken;  // the host's IAMRefreshToken
  int httpTimeout = 0;       // the host's HTTPTimeout
  std::string trace;         // the host's Trace
  // What storing a renewal comes to; the new tokens serve the run unless the
  // session ended.
  sdk::session::StoredRenewal stored;

  sdk::session::HostSession& Session() override { return *this; }
  std::string IAMEndpoint() override { return iamEndpoint; }
  sdk::session::StoredRenewal StoreRenewedIAMTokens(const std::string& renewedFrom, const std::string& token,
                                                    const std::string& refresh) override {
    if (renewedFrom != refreshToken) return {sdk::session::RenewedSession::LoggedOut, {}};
    if (stored.outcome == sdk::session::RenewedSession::LoggedOut) return stored;
    iamToken_ = token;
    refreshToken = refresh;
    return stored;
  }
  bool AdoptStoredIAMSession(const std::string&) override { return false; }

  std::string ColorEnabled() override { return {}; }
  sdk::configuration::Region CurrentRegion() override { return region; }
  sdk::configuration::ResourceGroup CurrentResourceGroup() override { return group; }
  int HTTPTimeout() override { return httpTimeout; }
  std::string IAMRefreshToken() override { return refreshToken; }
  bool IsLoggedIn() override { return loggedIn; }
  std::string Locale() override { return "en_US"; }
  std::string Trace() override { return trace; }

 private:
  std::string iamToken_;
};

}  // namespace monitoring::testing
