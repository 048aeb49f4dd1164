#pragma once
// Plugin settings of the command table and the pieces its usage lines are
// made of.

#include <string>
#include <string_view>
#include <vector>

namespace monitoring::commands {

// The command table keeps its own copy of the plugin's name and version.
inline constexpr std::string_view PluginName = "monitoring";
inline constexpr std::string_view PluginNameSpace = PluginName;

// One fragment of a usage line.
struct CommandUsage {
  std::string Flag;   // long name without dashes
  std::string Value;  // name of the value; empty for a switch
  bool Required = false;
};

// " " + str.
std::string PrefixSpace(std::string_view str);
// "name" or "name,short".
std::string AppendShortName(std::string_view name, std::string_view shortName);
// " --F V", " --F", " [--F V]" or " [--F]".
std::string GetUsage(const CommandUsage& usage);

struct StringSlice : std::vector<std::string> {
  using std::vector<std::string>::vector;
};

// Output formats and switches the actions compare against.
const StringSlice& OutputValues();  // "json", "wide"
inline constexpr std::string_view quiet = "quiet";
const std::string& wide();  // the second of OutputValues

// The usage fragments, computed once.
struct UsageFragments {
  std::string ServiceInstancesCommandUsage;
  std::string ServiceInstancesPlatformCommandUsage;
  std::string AlertCommandUsage;
  std::string AlertListCommandUsage;
  std::string RegionUsage;
  std::string AllRegionsUsage;
  std::string ResourceGroupUsage;
  std::string AllResourceGroupsUsage;
  std::string QuietUsage;
  std::string OutputUsage;
  std::string ForceUsage;
  std::string InstanceNameUsage;
  std::string SeverityUsage;
  std::string EnabledUsage;
  std::string DryRunUsage;
  std::string LimitUsage;
};
const UsageFragments& Usages();

}  // namespace monitoring::commands
