#pragma once
// Flag names and the flag pieces the commands share. Each command's own list
// of flags lives with the command. Usage texts come from the plugin
// catalogue, looked up once (the first call, after the catalogue has been
// chosen at start-up).

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.hpp"
#include "sdk/cli/context.hpp"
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
  std::string LimitFlagName;              // limit
};
const FlagNames& Names();

// A value from a fixed set, in any letter case; the command sees it in lower
// case. Anything else is a usage error with `hint` as the reason.
sdk::cli::FlagCheck OneOf(std::vector<std::string> choices, std::string hint);
// `flag` with `check` run on its value.
sdk::cli::Flag Checked(sdk::cli::Flag flag, sdk::cli::FlagCheck check);
// `flag` that must be given, with a value that is not empty.
sdk::cli::Flag Required(sdk::cli::Flag flag);

// --output, -o: json, wide or tsv.
sdk::cli::Flag OutputFlag();
// --region, -r: not empty when given; the command sees it in lower case.
sdk::cli::Flag RegionFlag();
// --limit: at most this many rows, a positive whole number.
sdk::cli::Flag LimitFlag();
// The value of --limit; none when it is not given.
std::optional<std::size_t> LimitOf(const sdk::cli::Context& ctx);

// A usage error naming both flags when both are given (a switch counts as
// given when it is on: "--all-regions=false" is the same as leaving it out).
Status CheckExclusive(std::string_view first, bool firstGiven, std::string_view second, bool secondGiven);

}  // namespace monitoring::commands
