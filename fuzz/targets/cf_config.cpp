// The Cloud Foundry configuration file with arbitrary content, read through
// the repository's Cloud Foundry side. A file that does not load is never
// written over; a file that loads is rewritten by a typed write into a
// document that loads again, without a report, to the same values.

#include <cstdint>
#include <string>
#include <tuple>

#include "sdk_surface/repository/full_read_writer.hpp"
#include "support/fuzz_support.hpp"

namespace {

namespace cfg = monitoring::sdk::configuration;
using monitoring::fuzz::Check;

// All getters go in one tuple, so a single == compares every value element by element.
auto Snapshot(cfg::CFConfig& cf) {
  return std::make_tuple(cf.APIEndpoint(), cf.APIVersion(), cf.AuthenticationEndpoint(), cf.CurrentOrganization(),
                         cf.CurrentSpace(), cf.DopplerEndpoint(), cf.HasAPIEndpoint(), cf.HasTargetedOrganization(),
                         cf.HasTargetedSpace(), cf.IsLoggedIn(), cf.LoggregatorEndpoint(), cf.LoginAt(),
                         cf.MinCFCLIVersion(), cf.MinRecommendedCFCLIVersion(), cf.RoutingAPIEndpoint(),
                         cf.SSHOAuthClient(), cf.UAAEndpoint(), cf.UAARefreshToken(), cf.UAAToken(), cf.UserEmail(),
                         cf.UserGUID(), cf.Username());
}

}  // namespace

// Only the Cloud Foundry file gets the fuzz bytes; the freshly emptied directory holds no host
// config.json.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto content = monitoring::fuzz::AsText(data, size);
  const std::string dir = monitoring::fuzz::FreshScratchDir();
  const std::string host = dir + "/config.json";
  const std::string cfFile = dir + "/.cf/config.json";
  monitoring::fuzz::WriteFile(cfFile, content);

  monitoring::fuzz::NoThrow("Cloud Foundry configuration", [&] {
    int reports = 0;
    // Each load problem arrives through the callback, so zero reports is taken as "loaded".
    auto config = cfg::NewFullCoreConfigFromPath(cfFile, host, [&](const monitoring::Error&) { ++reports; });
    auto& cf = config->CFConfig();
    (void)Snapshot(cf);
    (void)config->UserEmail();
    const bool loaded = reports == 0;

    // This write comes before the branch, so a failed load is checked against a real setter call.
    cf.SetAPIEndpoint("https://api.cf.invalid");
    if (!loaded) {
      // The std::optional equals the content only when the file was read and its bytes are
      // unchanged.
      Check(monitoring::fuzz::ReadFile(cfFile) == std::string(content), "a file that does not load is kept");
      cf.SetUAAToken("bearer renewed");
      Check(monitoring::fuzz::ReadFile(cfFile) == std::string(content), "a file that does not load is kept");
      return;
    }
    // Taken after the endpoint write, so the reload must show the new endpoint along with every
    // value it kept.
    const auto written = Snapshot(cf);

    int reloadReports = 0;
    // A second config on the same paths sees only what the write left on disk.
    auto reloaded = cfg::NewFullCoreConfigFromPath(cfFile, host, [&](const monitoring::Error&) { ++reloadReports; });
    const auto read = Snapshot(reloaded->CFConfig());
    Check(reloadReports == 0, "a rewritten Cloud Foundry file loads again",
          monitoring::fuzz::ReadFile(cfFile).value_or(""));
    Check(read == written, "a rewritten Cloud Foundry file reads back to the same values",
          monitoring::fuzz::ReadFile(cfFile).value_or(""));

    // Written through the first config, after the reload, so a write over an already rewritten
    // file is covered too.
    cf.SetUAAToken("bearer renewed");
    int tokenReports = 0;
    auto again = cfg::NewFullCoreConfigFromPath(cfFile, host, [&](const monitoring::Error&) { ++tokenReports; });
    Check(again->CFConfig().UAAToken() == "bearer renewed", "the renewed token is read back");
    Check(tokenReports == 0, "a file after the token write loads again", monitoring::fuzz::ReadFile(cfFile).value_or(""));
  });
  return 0;
}
