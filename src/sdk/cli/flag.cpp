/*
 * Splits a flag's comma-separated Name into its alternatives and turns them into the dashed forms
 * help shows; StringFlag and BoolFlag build flags that are neither hidden nor required and carry
 * no value check.
 */
#include "sdk/cli/flag.hpp"

namespace monitoring::sdk::cli {
namespace {

std::string_view trimBlanks(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

// One letter gets one dash, everything else two.
std::string prefixed(const std::string& name) { return (name.size() == 1 ? "-" : "--") + name; }

}  // namespace

std::vector<std::string> Flag::Names() const {
  std::vector<std::string> names;
  std::string_view rest = Name;
  while (true) {
    const auto comma = rest.find(',');
    // Without a comma, substr(0, npos) takes the whole rest, so "help, h" yields "help" then "h",
    // and a name with no comma yields one entry.
    names.emplace_back(trimBlanks(rest.substr(0, comma)));
    if (comma == std::string_view::npos) break;
    rest.remove_prefix(comma + 1);
  }
  return names;
}

std::string Flag::HelpLine() const {
  std::string line;
  for (const auto& name : Names()) {
    if (!line.empty()) line += ", ";
    line += prefixed(name);
    // Each alternative of a string flag gets its own " value": "region, r" gives "--region value,
    // -r value", then a tab for the column aligner.
    if (TakesValue()) line += " value";
  }
  return line + "\t" + Usage;
}

std::string Flag::DisplayName() const { return prefixed(Names().front()); }

Flag StringFlag(std::string name, std::string usage) {
  return Flag{FlagKind::String, std::move(name), std::move(usage), false, false, {}};
}

Flag BoolFlag(std::string name, std::string usage) {
  return Flag{FlagKind::Bool, std::move(name), std::move(usage), false, false, {}};
}

Flag HelpFlag() { return BoolFlag("help, h", "show help"); }
Flag VersionFlag() { return BoolFlag("version, v", "print the version"); }

}  // namespace monitoring::sdk::cli
