#pragma once
// How a command declares its flags: one table per command (its options.hpp)
// that gives, for each flag, the names, the help text, the value rule, how
// the usage line shows it and the member of the command's Options its value
// goes into. The framework's flag list, the usage line and the parsed
// Options all come from that table, so a flag is named in one place only.
// The flags several commands share (--region, --output, --limit, --quiet)
// are built here, each command choosing its own help text where it differs.

#include <any>
#include <cstddef>
#include <cstdlib>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.hpp"
#include "sdk/cli/context.hpp"
#include "sdk/cli/flag.hpp"

namespace monitoring::commands {

// The help text of a flag: the plugin catalogue's text for `id`.
std::string HelpText(const char* id);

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
// --quiet.
sdk::cli::Flag QuietFlag();

// A usage error naming both flags when both are given (a switch counts as
// given when it is on: "--all-regions=false" is the same as leaving it out).
Status CheckExclusive(const sdk::cli::Flag& first, bool firstGiven, const sdk::cli::Flag& second, bool secondGiven);

// One fragment of a usage line: " --F V", " --F", " [--F V]" or " [--F]",
// with F the flag's long name (two dashes, also for a one-letter name) and
// V what the usage line calls its value (none for a switch).
std::string UsageFragment(const sdk::cli::Flag& flag, std::string_view value);

// How a flag's value reaches a member of the options: a switch is on or
// off; a text is its value, or empty when not given; an optional text or
// count is there only when the flag is given (a count has been checked as a
// positive whole number when it was parsed).
void ReadFlagValue(const sdk::cli::Context& ctx, std::string_view name, bool& to);
void ReadFlagValue(const sdk::cli::Context& ctx, std::string_view name, std::string& to);
void ReadFlagValue(const sdk::cli::Context& ctx, std::string_view name, std::optional<std::string>& to);
void ReadFlagValue(const sdk::cli::Context& ctx, std::string_view name, std::optional<std::size_t>& to);

// One row of a command's flag table.
template <class Options>
struct OptionFlag {
  sdk::cli::Flag flag;
  std::string value;  // the value's name on the usage line ("REGION"); empty for a switch
  std::function<void(Options&, const sdk::cli::Context&)> read;
  std::any member;  // the member pointer, so that a command can find a flag by its member
};

// The flag `flag` whose value goes into `member`.
template <class Options, class T>
OptionFlag<Options> Option(sdk::cli::Flag flag, std::string value, T Options::*member) {
  std::string name = flag.Names().front();
  auto read = [member, name = std::move(name)](Options& options, const sdk::cli::Context& ctx) {
    ReadFlagValue(ctx, name, options.*member);
  };
  return {std::move(flag), std::move(value), std::move(read), member};
}

// A command's flag table, in the order the help lists the flags.
template <class Options>
class OptionFlags {
 public:
  explicit OptionFlags(std::vector<OptionFlag<Options>> rows) : rows_(std::move(rows)) {
    flags_.reserve(rows_.size());
    for (const auto& row : rows_) flags_.push_back(row.flag);
  }

  // The framework's flag list.
  const std::vector<sdk::cli::Flag>& Flags() const { return flags_; }

  // The usage fragments of the flags, in table order, or in `order` (indexes
  // into the table) where the usage line names them in another order.
  std::string Usage(std::span<const std::size_t> order = {}) const {
    std::string usage;
    if (order.empty()) {
      for (const auto& row : rows_) usage += UsageFragment(row.flag, row.value);
    } else {
      for (std::size_t index : order) usage += UsageFragment(rows_.at(index).flag, rows_.at(index).value);
    }
    return usage;
  }

  // The options the parsed command line gives, read once.
  Options Parse(const sdk::cli::Context& ctx) const {
    Options options;
    for (const auto& row : rows_) row.read(options, ctx);
    return options;
  }

  // The flag whose value goes into `member` (for texts that name it).
  template <class T>
  const sdk::cli::Flag& FlagOf(T Options::*member) const {
    for (const auto& row : rows_) {
      if (const auto* held = std::any_cast<T Options::*>(&row.member); held && *held == member) return row.flag;
    }
    std::abort();  // a member without a flag: a mistake in the command's own table
  }

 private:
  std::vector<OptionFlag<Options>> rows_;
  std::vector<sdk::cli::Flag> flags_;
};

}  // namespace monitoring::commands
