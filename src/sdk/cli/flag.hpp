#pragma once
// Flag definitions of the command-line framework: string flags and boolean
// switches whose name string may hold several comma-separated alternatives
// ("region,r"). Every flag starts empty (string) or false (switch).

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.hpp"

namespace monitoring::sdk::cli {

enum class FlagKind { String, Bool };

// Checks a string flag's value as it is parsed: answers the value the command
// sees (for example in lower case), or why it is refused ("use true or false").
using FlagCheck = std::function<Result<std::string>(std::string_view value)>;

struct Flag {
  FlagKind Kind = FlagKind::String;
  std::string Name;   // "region,r": the long name first, then alternatives
  std::string Usage;  // help text
  bool Hidden = false;
  // The command cannot run without it; help and the command's own --help still can.
  bool Required = false;
  FlagCheck Check;  // none: every value is taken

  // The alternatives of Name, blanks around each trimmed, in order.
  std::vector<std::string> Names() const;
  bool TakesValue() const { return Kind == FlagKind::String; }
  // The help line: "--region value, -r value" + tab + usage text.
  std::string HelpLine() const;
  // The flag's first name as a user writes it: "--region", "-g".
  std::string DisplayName() const;
};

Flag StringFlag(std::string name, std::string usage);
Flag BoolFlag(std::string name, std::string usage);

// The flags every application and command gets from the framework.
Flag HelpFlag();
Flag VersionFlag();

}  // namespace monitoring::sdk::cli
