/*
 * Builds the plugin's usage-line fragments and output-format values once. Each is held in a
 * function-local static, so every later call shares the first result.
 */
#include "commands/usage.hpp"

namespace monitoring::commands {

std::string PrefixSpace(std::string_view str) { return " " + std::string(str); }

std::string AppendShortName(std::string_view name, std::string_view shortName) {
  if (shortName.empty()) return std::string(name);
  return std::string(name) + "," + std::string(shortName);
}

std::string GetUsage(const CommandUsage& usage) {
  std::string fragment = "--" + usage.Flag;
  if (!usage.Value.empty()) fragment += " " + usage.Value;
  // Required flags stay bare and optional ones are bracketed. So {"region","REGION",false} gives "
  // [--region REGION]" and {"name","NAME",true} gives " --name NAME".
  return usage.Required ? " " + fragment : " [" + fragment + "]";
}

const StringSlice& OutputValues() {
  static const StringSlice values{"json", "wide"};
  return values;
}

const std::string& wide() {
  // Copied from OutputValues on the first call, so reordering that list changes what wide means.
  static const std::string value = OutputValues()[1];
  return value;
}

const UsageFragments& Usages() {
  // Aggregate initialization fills UsageFragments in declaration order, so each entry must line up
  // with its field.
  static const UsageFragments fragments{
      PrefixSpace("service-instances"),
      PrefixSpace("platform-metrics-receiver"),
      PrefixSpace("alert"),
      PrefixSpace("list"),
      GetUsage({"region", "REGION", false}),
      GetUsage({"all-regions", "", false}),
      GetUsage({"g", "RESOURCE_GROUP", false}),
      GetUsage({"all-resource-groups", "", false}),
      GetUsage({"quiet", "", false}),
      GetUsage({"output", "FORMAT", false}),
      GetUsage({"force", "", false}),
      GetUsage({"name", "NAME", true}),
      GetUsage({"severity", "SEVERITY", false}),
      GetUsage({"enabled", "TRUE or FALSE", false}),
      GetUsage({"dry-run", "", false}),
      GetUsage({"limit", "N", false}),
  };
  return fragments;
}

}  // namespace monitoring::commands
