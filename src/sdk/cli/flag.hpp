#pragma once
// Flag definitions of the command-line framework: string flags and boolean
// switches whose name string may hold several comma-separated alternatives
// ("region,r"). Every flag starts empty (string) or false (switch).

#include <string>
#include <string_view>
#include <vector>

namespace monitoring::sdk::cli {

enum class FlagKind { String, Bool };

struct Flag {
  FlagKind Kind = FlagKind::String;
  std::string Name;   // "region,r": the long name first, then alternatives
  std::string Usage;  // help text
  bool Hidden = false;

  // The alternatives of Name, blanks around each trimmed, in order.
  std::vector<std::string> Names() const;
  bool TakesValue() const { return Kind == FlagKind::String; }
  // The help line: "--region value, -r value" + tab + usage text.
  std::string HelpLine() const;
};

Flag StringFlag(std::string name, std::string usage);
Flag BoolFlag(std::string name, std::string usage);

// The flags every application and command gets from the framework.
Flag HelpFlag();
Flag VersionFlag();

}  // namespace monitoring::sdk::cli
