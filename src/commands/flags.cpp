#include "commands/flags.hpp"

#include "commands/case_folding.hpp"
#include "commands/usage.hpp"
#include "i18n/i18n.hpp"

namespace monitoring::commands {

using sdk::cli::BoolFlag;
using sdk::cli::Flag;
using sdk::cli::StringFlag;

namespace {

// A value from a fixed set, in any letter case; the command sees it in lower case.
sdk::cli::FlagCheck oneOf(std::vector<std::string> choices, std::string hint) {
  return [choices = std::move(choices), hint = std::move(hint)](std::string_view value) -> Result<std::string> {
    std::string lower = ToLower(value);
    for (const auto& choice : choices)
      if (lower == choice) return lower;
    return Fail(hint, ErrorKind::Usage);
  };
}

// An empty value where one is needed would silently mean something else
// (another region, every instance), so it is refused before any request.
Result<std::string> notEmpty(std::string_view value) {
  if (value.empty()) return Fail("a value is needed", ErrorKind::Usage);
  return std::string(value);
}

Flag checked(Flag flag, sdk::cli::FlagCheck check) {
  flag.Check = std::move(check);
  return flag;
}

Flag required(Flag flag) {
  flag.Required = true;
  flag.Check = notEmpty;
  return flag;
}

Flag outputFlag() {
  return checked(StringFlag(Names().OutputFlagName, i18n::T("t_flag_output")), oneOf({"json", "wide"}, "use json or wide"));
}

Flag regionFlag() { return checked(StringFlag(Names().RegionFlagName, i18n::T("t_flag_region")), notEmpty); }

}  // namespace

const FlagNames& Names() {
  static const FlagNames names{
      AppendShortName("region", "r"),     AppendShortName("g", ""),      AppendShortName("all-resource-groups", "arg"),
      AppendShortName("quiet", ""),       AppendShortName("output", ""), AppendShortName("name", "n"),
      AppendShortName("force", ""),       AppendShortName("severity", "s"), AppendShortName("enabled", "e"),
  };
  return names;
}

const std::vector<sdk::cli::Flag>& ListServiceInstancesFlags() {
  using i18n::T;
  static const std::vector<sdk::cli::Flag> flags{
      regionFlag(),
      BoolFlag("all-regions", T("Use to list instances from across all regions.")),
      StringFlag(Names().ResourceGroupFlagName, T("t_flag_resource_group")),
      BoolFlag(Names().AllResourceGroupsFlagName, T("t_flag_all_resource_groups")),
      BoolFlag(Names().QuietFlagName, T("t_flag_quiet")),
      outputFlag(),
  };
  return flags;
}

const std::vector<sdk::cli::Flag>& ServiceInstancesPlatformFlags() {
  using i18n::T;
  static const std::vector<sdk::cli::Flag> flags{
      required(StringFlag(Names().InstanceNameFlagName, T("t_flag_resource_name"))),
      regionFlag(),
      BoolFlag(Names().ForceFlagName, T("Force action.")),
  };
  return flags;
}

const std::vector<sdk::cli::Flag>& AlertListFlags() {
  using i18n::T;
  static const std::vector<sdk::cli::Flag> flags{
      required(StringFlag(Names().InstanceNameFlagName, T("t_flag_instance_name"))),
      StringFlag(Names().SeverityFlagName, T("t_flag_severity")),
      checked(StringFlag(Names().EnabledFlagName, T("t_flag_enabled")), oneOf({"true", "false"}, "use true or false")),
      outputFlag(),
      regionFlag(),
  };
  return flags;
}

}  // namespace monitoring::commands
