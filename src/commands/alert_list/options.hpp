#pragma once
// alert list: its flags, and the options they give the command.

#include <array>
#include <cstddef>
#include <optional>
#include <string>

#include "commands/flags.hpp"
#include "sdk/cli/context.hpp"

namespace monitoring::commands::alert_list {

struct Options {
  std::string name;                    // --name, -n: given and not empty
  std::string severity;                // --severity, -s: comma-separated labels; empty keeps every alert
  std::optional<std::string> enabled;  // --enabled, -e: "true" or "false"; none keeps every alert
  std::string output;                  // --output, -o: "", "json", "wide" or "tsv", in lower case
  std::optional<std::string> region;   // --region, -r: in lower case, not empty
  bool quiet = false;                  // --quiet: no progress line, no "OK"
  std::optional<std::size_t> limit;    // --limit: the first N alerts that pass the filters
};

// The flags in the order the help lists them.
inline const OptionFlags<Options>& OptionTable() {
  using sdk::cli::StringFlag;
  static const OptionFlags<Options> table({
      Option(Required(StringFlag("name,n", HelpText("t_flag_instance_name"))), "NAME", &Options::name),
      Option(StringFlag("severity,s", HelpText("t_flag_severity")), "SEVERITY", &Options::severity),
      Option(Checked(StringFlag("enabled,e", HelpText("t_flag_enabled")), OneOf({"true", "false"}, "use true or false")),
             "TRUE or FALSE", &Options::enabled),
      Option(OutputFlag(), "FORMAT", &Options::output),
      Option(RegionFlag(), "REGION", &Options::region),
      Option(QuietFlag(), "", &Options::quiet),
      Option(LimitFlag(), "N", &Options::limit),
  });
  return table;
}

// The usage line names --region before --output, the help lists them the
// other way round: both as people have always read them.
inline constexpr std::array<std::size_t, 7> kUsageOrder = {0, 1, 2, 4, 3, 5, 6};

inline Options Parse(const sdk::cli::Context& ctx) { return OptionTable().Parse(ctx); }

}  // namespace monitoring::commands::alert_list
