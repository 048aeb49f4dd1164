#pragma once
// Flag names and the three flag lists of the commands. Usage texts come from
// the plugin catalogue, looked up once (the first call, after the catalogue
// has been chosen at start-up).

#include <string>
#include <vector>

#include "sdk/cli/flag.hpp"

namespace monitoring::commands {

// Name strings: the long name and, where there is one, the short name.
struct FlagNames {
  std::string RegionFlagName;             // region,r
  std::string ResourceGroupFlagName;      // g
  std::string AllResourceGroupsFlagName;  // all-resource-groups,arg
  std::string QuietFlagName;              // quiet
  std::string OutputFlagName;             // output
  std::string InstanceNameFlagName;       // name,n
  std::string ForceFlagName;              // force
  std::string SeverityFlagName;           // severity,s
  std::string EnabledFlagName;            // enabled,e
};
const FlagNames& Names();

const std::vector<sdk::cli::Flag>& ListServiceInstancesFlags();      // service-instances
const std::vector<sdk::cli::Flag>& ServiceInstancesPlatformFlags();  // platform-metrics-receiver
const std::vector<sdk::cli::Flag>& AlertListFlags();                 // alert list

}  // namespace monitoring::commands
