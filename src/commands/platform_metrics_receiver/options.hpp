#pragma once
// platform-metrics-receiver: its flags, and the options they give the command.

#include <optional>
#include <string>

#include "commands/flags.hpp"
#include "sdk/cli/context.hpp"

namespace monitoring::commands::platform_metrics_receiver {

struct Options {
  std::string name;                   // --name, -n: given and not empty
  std::optional<std::string> region;  // --region, -r: in lower case, not empty
  bool force = false;                 // --force, --yes, -y: no question asked
  bool dryRun = false;                // --dry-run: say what would change, change nothing
  std::string output;                 // --output, -o: "" or "json"
};

// The flags in the order the help lists them; the usage line names them in
// the same order.
inline const OptionFlags<Options>& OptionTable() {
  using sdk::cli::BoolFlag;
  using sdk::cli::StringFlag;
  static const OptionFlags<Options> table({
      Option(Required(StringFlag("name,n", HelpText("t_flag_resource_name"))), "NAME", &Options::name),
      Option(RegionFlag(), "REGION", &Options::region),
      // --yes and -y, as other tools that ask before they change something
      // name the answer given in advance.
      Option(BoolFlag("force,yes,y", HelpText("Force action.")), "", &Options::force),
      Option(BoolFlag("dry-run", HelpText("t_flag_dry_run")), "", &Options::dryRun),
      Option(Checked(StringFlag("output,o", HelpText("t_flag_output_receiver")), OneOf({"json"}, "use json")), "FORMAT",
             &Options::output),
  });
  return table;
}

inline Options Parse(const sdk::cli::Context& ctx) { return OptionTable().Parse(ctx); }

}  // namespace monitoring::commands::platform_metrics_receiver
