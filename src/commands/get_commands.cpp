/*
 * Converts each top-level command of the command table into a plugin metadata record, copying its
 * category as the namespace, plus its name, description, usage and flags; subcommands are not
 * converted.
 */
#include "commands/get_commands.hpp"

#include "commands/command_table.hpp"

namespace monitoring::commands {
namespace {

sdk::plugin::Command toMetadata(const sdk::cli::Command& command) {
  sdk::plugin::Command converted;
  converted.Namespace = command.Category;
  converted.Name = command.Name;
  converted.Description = command.Description;
  converted.Usage = command.Usage;
  std::vector<sdk::plugin::Flag> flags;
  flags.reserve(command.Flags.size());
  // Every flag except a switch is marked as taking a value.
  for (const auto& flag : command.Flags)
    flags.push_back({flag.Name, flag.Usage, flag.Kind != sdk::cli::FlagKind::Bool, false});
  converted.Flags = std::move(flags);
  return converted;
}

}  // namespace

std::vector<sdk::plugin::Command> getCommands() {
  std::vector<sdk::plugin::Command> commands;
  // The table is built without a UI, session or platform, because only the command definitions are
  // read here and no command action runs.
  for (const auto& command : GetCLICommands(nullptr, nullptr)) commands.push_back(toMetadata(command));
  return commands;
}

}  // namespace monitoring::commands
