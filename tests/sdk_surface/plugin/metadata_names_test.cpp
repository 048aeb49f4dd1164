/*
 * Tests how command, plugin and namespace metadata list their name followed by aliases, and how a
 * version prints. For a command, a non-empty Aliases list wins over the single Alias, while an
 * absent or empty list falls back to Alias when that is set.
 */
#include <gtest/gtest.h>

#include "sdk/plugin/metadata.hpp"

namespace monitoring::sdk::plugin {
namespace {

TEST(MetadataNames, NameAndAliasesFollowTheAliasRule) {
  struct Case {
    const char* name;
    std::string alias;
    std::optional<std::vector<std::string>> aliases;
    std::vector<std::string> want;
  };
  const Case cases[] = {
      {"nothing", "", std::nullopt, {"cmd"}},
      {"older single alias", "x", std::nullopt, {"cmd", "x"}},
      {"single alias with empty list", "x", std::vector<std::string>{}, {"cmd", "x"}},
      {"list wins over single alias", "x", std::vector<std::string>{"y"}, {"cmd", "y"}},
      {"list in order", "", std::vector<std::string>{"b", "a"}, {"cmd", "b", "a"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Command command;
    command.Name = "cmd";
    command.Alias = c.alias;
    command.Aliases = c.aliases;
    const Command before = command;
    EXPECT_EQ(command.NameAndAliases(), c.want);
    // Comparing with the copy checks that NameAndAliases changes neither Alias nor Aliases.
    EXPECT_EQ(command, before);
  }
  PluginMetadata m;
  m.Name = "p";
  m.Aliases = std::vector<std::string>{"q", "r"};
  EXPECT_EQ(m.NameAndAliases(), (std::vector<std::string>{"p", "q", "r"}));
  Namespace n;
  n.Name = "ns";
  EXPECT_EQ(n.NameAndAliases(), std::vector<std::string>{"ns"});
}

TEST(MetadataVersion, PrintsAllThreeNumbers) {
  EXPECT_EQ((VersionType{0, 0, 0}).String(), "0.0.0");
  EXPECT_EQ((VersionType{0, 15, 1}).String(), "0.15.1");
  // A negative piece and the largest int print as plain decimals, with no clamping.
  EXPECT_EQ((VersionType{10, -1, 2147483647}).String(), "10.-1.2147483647");
}

}  // namespace
}  // namespace monitoring::sdk::plugin
