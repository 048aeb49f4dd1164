#pragma once
// Flag names and the flag pieces the commands share. Each command's own list
// of flags lives with the command. Usage texts come from the plugin
// catalogue, looked up once (the first call, after the catalogue has been
// chosen at start-up).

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
  std::string ForceFlagName;              // force,yes,y
  std::string SeverityFlagName;           // severity,s
  std::string EnabledFlagName;            // enabled,e
};
const FlagNames& Names();

// A value from a fixed set, in any letter case; the command sees it in lower
// case. Anything else is a usage error with `hint` as the reason.
sdk::cli::FlagCheck OneOf(std::vector<std::string> choices, std::string hint);
// `flag` with `check` run on its value.
sdk::cli::Flag Checked(sdk::cli::Flag flag, sdk::cli::FlagCheck check);
// `flag` that must be given, with a value that is not empty.
sdk::cli::Flag Required(sdk::cli::Flag flag);

// --output: json, wide or tsv.
sdk::cli::Flag OutputFlag();
// --region, -r: not empty when given.
sdk::cli::Flag RegionFlag();

}  // namespace monitoring::commands
