#pragma once
// service-instances: its flags, and the options they give the command.

#include <cstddef>
#include <optional>
#include <string>

#include "base/error.hpp"
#include "commands/flags.hpp"
#include "sdk/cli/context.hpp"

namespace monitoring::commands::service_instances {

struct Options {
  std::optional<std::string> region;  // --region, -r: in lower case, not empty
  bool allRegions = false;            // --all-regions
  std::optional<std::string> group;   // -g: the resource group's name
  bool allGroups = false;             // --all-resource-groups, --arg
  // --quiet drops the progress line and "OK", nothing else: with --output
  // json the JSON is still printed, and a quiet wide listing is still wide.
  bool quiet = false;
  std::string output;                // --output, -o: "", "json", "wide" or "tsv", in lower case
  std::optional<std::size_t> limit;  // --limit: at most this many instances
};

// The flags in the order the help lists them; the usage line names them in
// the same order.
inline const OptionFlags<Options>& OptionTable() {
  using sdk::cli::BoolFlag;
  using sdk::cli::StringFlag;
  static const OptionFlags<Options> table({
      Option(RegionFlag(), "REGION", &Options::region),
      Option(BoolFlag("all-regions", HelpText("Use to list instances from across all regions.")), "",
             &Options::allRegions),
      Option(StringFlag("g", HelpText("t_flag_resource_group")), "RESOURCE_GROUP", &Options::group),
      Option(BoolFlag("all-resource-groups,arg", HelpText("t_flag_all_resource_groups")), "", &Options::allGroups),
      Option(QuietFlag(), "", &Options::quiet),
      Option(OutputFlag(), "FORMAT", &Options::output),
      Option(LimitFlag(), "N", &Options::limit),
  });
  return table;
}

inline Options Parse(const sdk::cli::Context& ctx) { return OptionTable().Parse(ctx); }

// A scope cannot be one region (or group) and every one at once: asked for
// both, the command refuses instead of silently taking one of them.
inline Status Check(const Options& options) {
  const auto& table = OptionTable();
  if (auto regions = CheckExclusive(table.FlagOf(&Options::allRegions), options.allRegions,
                                    table.FlagOf(&Options::region), options.region.has_value());
      !regions) {
    return regions;
  }
  return CheckExclusive(table.FlagOf(&Options::group), options.group.has_value(), table.FlagOf(&Options::allGroups),
                        options.allGroups);
}

}  // namespace monitoring::commands::service_instances
