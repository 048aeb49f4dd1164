/*
 * Tests how configuration locations come from environment variables. Env objects read the first
 * non-empty value among several names and set all of them. The path functions pick a configuration
 * directory, and config.json, .cf/config.json and the plugin directories are derived from it.
 * Lookups take an Environment built from a map, so most cases never touch the process environment;
 * only the Set test does, through ScopedEnv.
 */
#include "sdk/configuration/paths.hpp"

#include <gtest/gtest.h>

#include <filesystem>

#include "sdk/configuration/env.hpp"
#include "sdk/configuration/test_support.hpp"
#include "support/map_environment.hpp"
#include "sdk_surface/configuration/plugin_paths.hpp"

namespace monitoring::sdk::configuration {
namespace {

using testing::ScopedEnv;
using testing::TempDir;
using test_support::MapEnvironment;
using Variables = std::map<std::string, std::string, std::less<>>;

TEST(Env, FirstNonEmptyNameWins) {
  struct Case {
    const char* name;
    Variables environment;
    std::string want;
  };
  const Case cases[] = {
      {"both set", {{"CORVANCLOUD_TRACE", "a"}, {"NIMBREL_TRACE", "b"}}, "a"},
      {"first empty counts as unset", {{"CORVANCLOUD_TRACE", ""}, {"NIMBREL_TRACE", "b"}}, "b"},
      {"first unset", {{"NIMBREL_TRACE", "b"}}, "b"},
      {"neither", {{"NIMBREL_TRACE", ""}}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // EnvTrace tries CORVANCLOUD_TRACE before NIMBREL_TRACE, and an empty value is passed over
    // like an unset one.
    EXPECT_EQ(EnvTrace.Get(MapEnvironment(c.environment)), c.want);
  }
}

// Setting a variable writes the process's environment, which the test puts
// back afterwards.
TEST(Env, SetWritesEveryNameOfTheProcessEnvironment) {
  ScopedEnv env;
  // Both names are unset first so the checks see only what Set writes; ScopedEnv restores them at
  // the end.
  env.Set("CORVANCLOUD_TRACE", std::nullopt);
  env.Set("NIMBREL_TRACE", std::nullopt);
  ASSERT_TRUE(EnvTrace.Set("true").has_value());
  EXPECT_STREQ(os::Getenv("CORVANCLOUD_TRACE"), "true");
  EXPECT_STREQ(os::Getenv("NIMBREL_TRACE"), "true");
  EXPECT_EQ(EnvTrace.Get(), "true");
  // A name containing '=' cannot be set, so Set reports failure.
  EXPECT_FALSE(Env{{"BAD=NAME"}}.Set("x").has_value());
}

TEST(Paths, ConfigurationDirectoryRules) {
  TempDir dir;
  std::filesystem::create_directories(dir / "withcv/.corvancloud");
  std::filesystem::create_directories(dir / "plain");
  struct Case {
    const char* name;
    std::map<std::string, std::string> vars;
    std::string wantDir;
  };
  // Order shown by the cases: CORVANCLOUD_CONFIG_HOME is used as it stands. Otherwise the home
  // comes from CORVANCLOUD_HOME, then NIMBREL_HOME, then HOMEDRIVE plus HOMEPATH, then HOME, and
  // under it .corvancloud is used if it exists, else .nimbrel.
  const Case cases[] = {
      {"config home wins over everything",
       {{"CORVANCLOUD_CONFIG_HOME", dir / "cfg"}, {"HOME", dir / "withcv"}, {"CORVANCLOUD_HOME", dir / "withcv"}},
       dir / "cfg"},
      {"existing .corvancloud under home", {{"HOME", dir / "withcv"}}, dir / "withcv/.corvancloud"},
      {".nimbrel when .corvancloud is missing", {{"HOME", dir / "plain"}}, dir / "plain/.nimbrel"},
      {"CORVANCLOUD_HOME over the user's home", {{"CORVANCLOUD_HOME", dir / "withcv"}, {"HOME", dir / "plain"}},
       dir / "withcv/.corvancloud"},
      {"empty CORVANCLOUD_HOME falls to NIMBREL_HOME",
       {{"CORVANCLOUD_HOME", ""}, {"NIMBREL_HOME", dir / "withcv"}, {"HOME", dir / "plain"}},
       dir / "withcv/.corvancloud"},
      {"empty home variables fall to the user's home",
       {{"CORVANCLOUD_HOME", ""}, {"NIMBREL_HOME", ""}, {"HOME", dir / "plain"}}, dir / "plain/.nimbrel"},
      {"Windows home variables come first", {{"HOMEDRIVE", dir.path()}, {"HOMEPATH", "/withcv"}, {"HOME", dir / "plain"}},
       dir / "withcv/.corvancloud"},
      {"trailing slash is cleaned", {{"CORVANCLOUD_CONFIG_HOME", dir / "cfg/"}}, dir / "cfg"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Environment environment = MapEnvironment({c.vars.begin(), c.vars.end()});
    // All three paths hang off the same directory: for example, dir/cfg gives dir/cfg/config.json,
    // dir/cfg/.cf/config.json and dir/cfg/plugins/monitoring.
    EXPECT_EQ(ConfigFilePath(environment), c.wantDir + "/config.json");
    EXPECT_EQ(CFConfigFilePath(environment), c.wantDir + "/.cf/config.json");
    EXPECT_EQ(PluginDir("monitoring", environment), c.wantDir + "/plugins/monitoring");
  }
}

// Only a directory named in CORVANCLOUD_CONFIG_HOME counts as missing: the
// default one under the home directory is created at the first access.
TEST(Paths, AConfigurationDirectoryNamedInTheEnvironmentThatDoesNotExist) {
  TempDir dir;
  testing::WriteFile(dir / "file", "x");
  struct Case {
    const char* name;
    std::optional<std::string> value;
    std::string missing;
  };
  // An unset or empty variable is not reported, nor is a file at the named path; only a path where
  // nothing exists is returned.
  const Case cases[] = {
      {"not set", std::nullopt, ""},
      {"set but empty", "", ""},
      {"an existing directory", dir.path(), ""},
      {"a file stands there", dir / "file", ""},
      {"nothing there", dir / "typo/config", dir / "typo/config"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Variables variables;
    if (c.value) variables["CORVANCLOUD_CONFIG_HOME"] = *c.value;
    EXPECT_EQ(MissingConfigDir(MapEnvironment(std::move(variables))), c.missing);
  }
}

TEST(Paths, FileExistsIsFalseOnAnyFailure) {
  TempDir dir;
  testing::WriteFile(dir / "file", "x");
  EXPECT_TRUE(FileExists(dir / "file"));
  // Directories count as existing too.
  EXPECT_TRUE(FileExists(dir.path()));
  EXPECT_FALSE(FileExists(dir / "missing"));
  EXPECT_FALSE(FileExists(dir / "file/below"));  // not a directory
}

}  // namespace
}  // namespace monitoring::sdk::configuration
