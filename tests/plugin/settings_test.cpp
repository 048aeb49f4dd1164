// The settings reader: every setting of a run from the environment it is
// handed and the host's values, nothing from the process's environment.
#include "plugin/settings.hpp"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "api/fake_plugin_context.hpp"
#include "os/console.hpp"
#include "support/map_environment.hpp"

namespace monitoring::plugin {
namespace {

using test_support::MapEnvironment;
using Variables = std::map<std::string, std::string, std::less<>>;

// With an empty environment the URLs come from api::DefaultPlatformSettings, and every other
// setting keeps its fixed built-in value: 268435456 response bytes, a 60-second request limit, no
// trace or CA paths, the animated progress line, no renewal endpoint or secret and no API key.
TEST(ReadSettings, NothingSetGivesTheBuiltInSettings) {
  testing::FakePluginContext host("Bearer t");
  const Settings settings = ReadSettings(MapEnvironment({}), host);
  const api::PlatformSettings defaults = api::DefaultPlatformSettings();
  EXPECT_EQ(settings.Platform.GlobalSearchURL, defaults.GlobalSearchURL);
  EXPECT_EQ(settings.Platform.ResourceControllerURL, defaults.ResourceControllerURL);
  EXPECT_EQ(settings.Platform.ResourceManagerURL, defaults.ResourceManagerURL);
  EXPECT_EQ(settings.Platform.AlertsDomain, "monitoring.cloud.corvan.com");
  EXPECT_EQ(settings.Platform.MaxResponseBytes, 268435456u);
  EXPECT_EQ(settings.Platform.RequestTimeLimit, std::chrono::seconds(60));
  EXPECT_EQ(settings.Platform.Trace, "");
  EXPECT_EQ(settings.Platform.CAFile, "");
  EXPECT_EQ(settings.Platform.CADir, "");
  EXPECT_EQ(settings.Platform.Progress, api::ProgressStyle::Animated);
  EXPECT_EQ(settings.Renewal.Endpoint, "");
  EXPECT_EQ(settings.Renewal.ClientSecret, "");
  EXPECT_EQ(settings.APIKey, "");
}

// Each variable maps to one field. IAM_ENDPOINT fills Renewal.Endpoint, the SSL_CERT_* pair fills
// the CA paths, and here the API key comes from NIMBREL_API_KEY alone.
TEST(ReadSettings, EachVariableSetsItsSetting) {
  testing::FakePluginContext host("Bearer t");
  const Settings settings = ReadSettings(MapEnvironment({
                                             {"MONITORING_GLOBAL_SEARCH_URL", "https://search.test"},
                                             {"MONITORING_RESOURCE_CONTROLLER_URL", "https://controller.test"},
                                             {"MONITORING_RESOURCE_MANAGER_URL", "https://manager.test/v2"},
                                             {"MONITORING_ALERTS_DOMAIN", "alerts.test"},
                                             {"MONITORING_MAX_RESPONSE_BYTES", "1024"},
                                             {"SSL_CERT_FILE", "/ca.pem"},
                                             {"SSL_CERT_DIR", "/ca"},
                                             {"IAM_ENDPOINT", "https://iam.test"},
                                             {"MONITORING_IAM_CLIENT_SECRET", "s"},
                                             {"NIMBREL_API_KEY", "key"},
                                         }),
                                         host);
  EXPECT_EQ(settings.Platform.GlobalSearchURL, "https://search.test");
  EXPECT_EQ(settings.Platform.ResourceControllerURL, "https://controller.test");
  EXPECT_EQ(settings.Platform.ResourceManagerURL, "https://manager.test/v2");
  EXPECT_EQ(settings.Platform.AlertsDomain, "alerts.test");
  // The byte limit is read as a number, so the text "1024" becomes 1024u.
  EXPECT_EQ(settings.Platform.MaxResponseBytes, 1024u);
  EXPECT_EQ(settings.Platform.CAFile, "/ca.pem");
  EXPECT_EQ(settings.Platform.CADir, "/ca");
  EXPECT_EQ(settings.Renewal.Endpoint, "https://iam.test");
  EXPECT_EQ(settings.Renewal.ClientSecret, "s");
  EXPECT_EQ(settings.APIKey, "key");
}

// An empty value counts as absent and falls through to the next source. For the key, the empty
// CORVANCLOUD_API_KEY is skipped, so NIMBREL_API_KEY's "partner" is used.
TEST(ReadSettings, AnEmptyVariableCountsAsUnset) {
  testing::FakePluginContext host("Bearer t");
  const Settings settings = ReadSettings(MapEnvironment({{"MONITORING_GLOBAL_SEARCH_URL", ""},
                                                         {"MONITORING_ALERTS_DOMAIN", ""},
                                                         {"IAM_ENDPOINT", ""},
                                                         {"MONITORING_IAM_CLIENT_SECRET", ""},
                                                         {"CORVANCLOUD_API_KEY", ""},
                                                         {"NIMBREL_API_KEY", "partner"}}),
                                         host);
  EXPECT_EQ(settings.Platform.GlobalSearchURL, api::DefaultPlatformSettings().GlobalSearchURL);
  EXPECT_EQ(settings.Platform.AlertsDomain, "monitoring.cloud.corvan.com");
  EXPECT_EQ(settings.Renewal.Endpoint, "");
  EXPECT_EQ(settings.Renewal.ClientSecret, "");
  EXPECT_EQ(settings.APIKey, "partner");
}

// The order is CORVANCLOUD_HTTP_TIMEOUT, then NIMBREL_HTTP_TIMEOUT, then the host's httpTimeout,
// then 60. A candidate counts only if it is a whole positive number that is not too large. For
// example, "-5" with host 0 gives 60, and "99999999999" with host 45 gives 45.
TEST(ReadSettings, TheTimeLimitTakesTheEnvironmentOnlyWhenItIsAPositiveNumber) {
  struct Case {
    const char* name;
    Variables environment;
    // host is the fake host's own timeout in seconds; seconds is the RequestTimeLimit the case
    // expects.
    int host;
    int seconds;
  } cases[] = {
      {"host setting", {}, 30, 30},
      {"nothing positive: 60", {}, 0, 60},
      {"negative host setting: 60", {}, -3, 60},
      {"environment wins", {{"CORVANCLOUD_HTTP_TIMEOUT", "2"}}, 30, 2},
      {"partner variable", {{"CORVANCLOUD_HTTP_TIMEOUT", ""}, {"NIMBREL_HTTP_TIMEOUT", "7"}}, 30, 7},
      {"first name wins", {{"CORVANCLOUD_HTTP_TIMEOUT", "3"}, {"NIMBREL_HTTP_TIMEOUT", "7"}}, 30, 3},
      {"zero is ignored", {{"CORVANCLOUD_HTTP_TIMEOUT", "0"}}, 30, 30},
      {"negative is ignored", {{"CORVANCLOUD_HTTP_TIMEOUT", "-5"}}, 0, 60},
      {"not a number is ignored", {{"CORVANCLOUD_HTTP_TIMEOUT", "soon"}}, 45, 45},
      {"fraction is ignored", {{"CORVANCLOUD_HTTP_TIMEOUT", "2.5"}}, 45, 45},
      {"too large is ignored", {{"CORVANCLOUD_HTTP_TIMEOUT", "99999999999"}}, 45, 45},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testing::FakePluginContext host("Bearer t");
    // Each case builds a fresh fake host, so one case's timeout cannot carry into the next.
    host.httpTimeout = c.host;
    EXPECT_EQ(ReadSettings(MapEnvironment(c.environment), host).Platform.RequestTimeLimit,
              std::chrono::seconds(c.seconds));
  }
}

// The trace text is passed on as written ("true", "false" or a path). The order is
// CORVANCLOUD_TRACE, then NIMBREL_TRACE, then the host's trace. An empty variable is skipped, so a
// partner "false" overrides a host "true".
TEST(ReadSettings, TheTraceVariableWinsOverTheHostsTrace) {
  struct Case {
    const char* name;
    Variables environment;
    std::string host;
    std::string want;
  } cases[] = {
      {"host setting", {}, "/tmp/host-trace", "/tmp/host-trace"},
      {"environment wins", {{"CORVANCLOUD_TRACE", "true"}}, "/tmp/host-trace", "true"},
      {"partner variable", {{"CORVANCLOUD_TRACE", ""}, {"NIMBREL_TRACE", "false"}}, "true", "false"},
      {"first name wins", {{"CORVANCLOUD_TRACE", "true"}, {"NIMBREL_TRACE", "/tmp/t"}}, "", "true"},
      {"nothing set: off", {}, "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testing::FakePluginContext host("Bearer t");
    host.trace = c.host;
    EXPECT_EQ(ReadSettings(MapEnvironment(c.environment), host).Platform.Trace, c.want);
  }
}

// EastAsianWidth comes from MONITORING_EAST_ASIAN_WIDTH when present ("1" on, "0" off, even over
// ja_JP). Otherwise it comes from the first non-empty of LC_ALL, LC_CTYPE and LANG: ko_KR and
// zh_TW turn it on, while C turns it off even with LANG=zh_CN. Term is copied from TERM, or left
// empty.
TEST(ReadSettings, TheTerminalsWidthRuleAndTypeComeFromTheEnvironment) {
  struct Case {
    const char* name;
    Variables environment;
    bool eastAsian;
    std::string term;
  } cases[] = {
      {"nothing set", {}, false, ""},
      {"the setting turns the rule on", {{"MONITORING_EAST_ASIAN_WIDTH", "1"}, {"TERM", "xterm"}}, true, "xterm"},
      {"the setting wins over the locale", {{"MONITORING_EAST_ASIAN_WIDTH", "0"}, {"LC_ALL", "ja_JP.UTF-8"}}, false, ""},
      {"an East Asian locale", {{"LC_ALL", "ko_KR.UTF-8"}, {"LANG", "en_US.UTF-8"}}, true, ""},
      {"the first locale variable set decides", {{"LC_ALL", ""}, {"LC_CTYPE", "C"}, {"LANG", "zh_CN"}}, false, ""},
      {"LANG alone", {{"LANG", "zh_TW.UTF-8"}, {"TERM", "dumb"}}, true, "dumb"},
  };
  // A console with a code page decides by it instead of the locale.
  const bool byLocale = os::ConsoleOutputCodePage() == 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testing::FakePluginContext host("Bearer t");
    const Settings settings = ReadSettings(MapEnvironment(c.environment), host);
    // When the console has a code page the locale cases cannot be checked, so only cases that
    // carry the explicit setting compare the width rule; Term is checked in every case.
    if (byLocale || c.environment.contains("MONITORING_EAST_ASIAN_WIDTH")) {
      EXPECT_EQ(settings.Terminal.EastAsianWidth, c.eastAsian);
    }
    EXPECT_EQ(settings.Terminal.Term, c.term);
  }
}

// MONITORING_PROGRESS: "plain" and "off" in any letter case, anything else
// keeps the animated line.
TEST(ReadSettings, TheProgressStyleComesFromTheEnvironment) {
  // nullptr means the variable is absent, unlike "", which sets it empty; both give Animated.
  // "plain " with a trailing space stays Animated, so the value is not trimmed.
  const std::pair<const char*, api::ProgressStyle> cases[] = {
      {nullptr, api::ProgressStyle::Animated}, {"", api::ProgressStyle::Animated},
      {"plain", api::ProgressStyle::Plain},    {"PLAIN", api::ProgressStyle::Plain},
      {"off", api::ProgressStyle::Off},        {"Off", api::ProgressStyle::Off},
      {"animated", api::ProgressStyle::Animated}, {"plain ", api::ProgressStyle::Animated},
  };
  for (const auto& [value, style] : cases) {
    SCOPED_TRACE(value ? value : "unset");
    testing::FakePluginContext host("Bearer t");
    Variables environment;
    // The variable is set only when the case has a value, so the unset case really has no
    // MONITORING_PROGRESS entry.
    if (value) environment["MONITORING_PROGRESS"] = value;
    EXPECT_EQ(ReadSettings(MapEnvironment(environment), host).Platform.Progress, style);
  }
}

}  // namespace
}  // namespace monitoring::plugin
