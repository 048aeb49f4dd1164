#include "commands/flags.hpp"

#include "commands/usage.hpp"
#include "i18n/i18n.hpp"

namespace monitoring::commands {

using sdk::cli::BoolFlag;
using sdk::cli::StringFlag;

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
      StringFlag(Names().RegionFlagName, T("t_flag_region")),
      BoolFlag("all-regions", T("Use to list instances from across all regions.")),
      StringFlag(Names().ResourceGroupFlagName, T("t_flag_resource_group")),
      BoolFlag(Names().AllResourceGroupsFlagName, T("t_flag_all_resource_groups")),
      BoolFlag(Names().QuietFlagName, T("t_flag_quiet")),
      StringFlag(Names().OutputFlagName, T("t_flag_output")),
  };
  return flags;
}

const std::vector<sdk::cli::Flag>& ServiceInstancesPlatformFlags() {
  using i18n::T;
  static const std::vector<sdk::cli::Flag> flags{
      StringFlag(Names().InstanceNameFlagName, T("t_flag_resource_name")),
      StringFlag(Names().RegionFlagName, T("t_flag_region")),
      BoolFlag(Names().ForceFlagName, T("Force action.")),
  };
  return flags;
}

const std::vector<sdk::cli::Flag>& AlertListFlags() {
  using i18n::T;
  static const std::vector<sdk::cli::Flag> flags{
      StringFlag(Names().InstanceNameFlagName, T("t_flag_instance_name")),
      StringFlag(Names().SeverityFlagName, T("t_flag_severity")),
      StringFlag(Names().EnabledFlagName, T("t_flag_enabled")),
      StringFlag(Names().OutputFlagName, T("t_flag_output")),
      StringFlag(Names().RegionFlagName, T("t_flag_region")),
  };
  return flags;
}

}  // namespace monitoring::commands
