#pragma once
// The parsed flags of one application or command, parsed the way Go's flag
// package does it: "-name" and "--name" are the same flag, a value follows as
// the next argument or after "=", a switch takes no separate value but accepts
// "--quiet=false" (which counts as not given), parsing stops at the first argument that is not a flag
// ("--" is consumed), and a flag given twice keeps its last value.

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.hpp"
#include "sdk/cli/flag.hpp"

namespace monitoring::sdk::cli {

class FlagSet {
 public:
  FlagSet() = default;
  // Registers every alternative name of every flag.
  explicit FlagSet(const std::vector<Flag>& flags);

  // Parses the arguments; on failure the error text is Go's
  // ("flag provided but not defined: -x", "flag needs an argument: -region").
  Status Parse(const std::vector<std::string>& args);

  // Links the alternative names of each flag: a flag given under one name is
  // visible under all of them, and giving two of its names is an error
  // ("Cannot use two forms of the same flag: r region").
  Status Normalize(const std::vector<Flag>& flags);

  // Fails for the first required flag that was not given
  // ("required flag not given: --name").
  Status CheckRequired(const std::vector<Flag>& flags) const;

  // Non-flag arguments left after parsing.
  const std::vector<std::string>& Args() const { return args_; }

  bool IsSet(std::string_view name) const;
  // The value's text ("" for an unknown name, "true"/"false" for a switch).
  std::string Value(std::string_view name) const;
  bool BoolValue(std::string_view name) const;

 private:
  struct Entry {
    bool isBool = false;
    std::string value;
    bool visited = false;
    FlagCheck check;
  };
  Result<bool> parseOne(std::vector<std::string>::const_iterator& it,
                        std::vector<std::string>::const_iterator end);

  std::map<std::string, Entry, std::less<>> entries_;
  std::vector<std::string> args_;
};

// The payload of the error for a flag that no flag of the set has: its name
// as typed, without dashes (for a "did you mean" hint).
struct UndefinedFlag {
  std::string name;
};

// Go's strconv.ParseBool.
Result<bool> ParseBool(std::string_view text);

// Moves the arguments that are flags of `flags` (with a following value) in
// front of the other arguments, so that flags written after a plain argument
// still count. Arguments after "--" stay where they are.
std::vector<std::string> ReorderArgs(const std::vector<Flag>& flags, const std::vector<std::string>& args);

}  // namespace monitoring::sdk::cli
