// The host's config.json with arbitrary content, read through the
// configuration repository the plugin context uses. A file that does not load
// is never written over; a file that loads is rewritten by a typed write into
// a document that loads again, without a report, to the same values.

#include <cstdint>
#include <string>
#include <tuple>

#include "sdk_surface/repository/full_read_writer.hpp"
#include "support/fuzz_support.hpp"

namespace {

namespace cfg = monitoring::sdk::configuration;
using monitoring::fuzz::Check;

struct Files {
  std::string host;
  std::string cf;
};

// Everything the record holds that a getter shows, session claims included.
auto Snapshot(cfg::FullReadWriter& config) {
  return std::make_tuple(
      config.APIEndpoint(), config.ConsoleEndpoint(), config.CloudType(), config.CloudName(), config.CurrentRegion(),
      config.IAMEndpoint(), config.IAMToken(), config.IAMRefreshToken(), config.CurrentAccount(),
      config.CurrentResourceGroup(), config.LoginAt(), config.HasTargetedCFEE(), config.CFEEEnvID(),
      config.PluginRepos(), config.IsSSLDisabled(), config.Locale(), config.Trace(), config.ColorEnabled(),
      config.HTTPTimeout(), config.CLIInfoEndpoint(), config.CheckCLIVersionDisabled(), config.UsageStatsDisabled(),
      config.SDKVersion(), config.UpdateCheckInterval(), config.UpdateRetryCheckInterval(),
      config.UpdateNotificationInterval(), config.IsLoggedIn(), config.IsLoggedInWithServiceID(), config.UserEmail(),
      config.UserDisplayText(), config.IAMID(), config.IMSAccountID());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto content = monitoring::fuzz::AsText(data, size);
  const std::string dir = monitoring::fuzz::FreshScratchDir();
  const Files files{dir + "/config.json", dir + "/.cf/config.json"};
  monitoring::fuzz::WriteFile(files.host, content);

  monitoring::fuzz::NoThrow("host configuration", [&] {
    int reports = 0;
    auto config = cfg::NewFullCoreConfigFromPath(files.cf, files.host, [&](const monitoring::Error&) { ++reports; });
    (void)Snapshot(*config);
    const bool loaded = reports == 0;

    config->SetRegion({"us-east", "us-east"});
    if (!loaded) {
      Check(monitoring::fuzz::ReadFile(files.host) == std::string(content), "a file that does not load is kept");
      config->SetIAMToken("Bearer renewed");
      Check(monitoring::fuzz::ReadFile(files.host) == std::string(content), "a file that does not load is kept");
      return;
    }
    const auto written = Snapshot(*config);

    int reloadReports = 0;
    auto reloaded =
        cfg::NewFullCoreConfigFromPath(files.cf, files.host, [&](const monitoring::Error&) { ++reloadReports; });
    const auto read = Snapshot(*reloaded);
    Check(reloadReports == 0, "a rewritten host file loads again", monitoring::fuzz::ReadFile(files.host).value_or(""));
    Check(read == written, "a rewritten host file reads back to the same values",
          monitoring::fuzz::ReadFile(files.host).value_or(""));

    // The token write keeps the file loadable too.
    config->SetIAMToken("Bearer renewed");
    int tokenReports = 0;
    auto again = cfg::NewFullCoreConfigFromPath(files.cf, files.host, [&](const monitoring::Error&) { ++tokenReports; });
    Check(again->IAMToken() == "Bearer renewed", "the renewed token is read back");
    Check(tokenReports == 0, "a file after the token write loads again",
          monitoring::fuzz::ReadFile(files.host).value_or(""));
  });
  return 0;
}
