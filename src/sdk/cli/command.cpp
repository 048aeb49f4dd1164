/*
 * Decides which names a command answers to and which of its flags help lists, and builds the
 * framework's help command, whose action passes its arguments to ShowHelpFor or, with none, shows
 * the application help.
 */
#include "sdk/cli/command.hpp"

#include <algorithm>

#include "sdk/cli/context.hpp"
#include "sdk/cli/help.hpp"

namespace monitoring::sdk::cli {

bool Command::HasName(std::string_view name) const {
  if (name == Name) return true;
  // The emptiness test keeps an unset ShortName from matching an empty name; an empty Name or
  // alias can still match one.
  if (!ShortName.empty() && name == ShortName) return true;
  return std::ranges::find(Aliases, name) != Aliases.end();
}

std::vector<Flag> Command::VisibleFlags() const {
  std::vector<Flag> visible;
  for (const auto& flag : Flags)
    if (!flag.Hidden) visible.push_back(flag);
  return visible;
}

Command HelpCommand() {
  Command help;
  help.Name = "help";
  help.Aliases = {"h"};
  help.Usage = "Shows a list of commands or help for one command";
  help.Builtin = true;
  help.Action = [](Context& context) -> Status {
    if (!context.Args().empty()) return ShowHelpFor(context, context.Args());
    return ShowAppHelp(context);
  };
  return help;
}

}  // namespace monitoring::sdk::cli
