#pragma once
// A command of the framework: name, category, description, usage line, flags,
// subcommands (which make it a group with its own help), action and
// usage-error handler.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.hpp"
#include "sdk/cli/flag.hpp"

namespace monitoring::sdk::cli {

class Context;

// Runs a command; an error makes the application's run fail.
using ActionFunc = std::function<Status(Context&)>;
// Called when the flags cannot be parsed; its result becomes the run's result.
using UsageErrorFunc = std::function<Status(Context&, const Error& err, bool isSubcommand)>;

// One example of a command's help: what it does, then the command line.
struct Example {
  std::string Description;
  std::string CommandLine;
};

struct Command {
  std::string Name;
  std::string ShortName;
  std::vector<std::string> Aliases;
  std::string Category;
  std::string Description;
  std::string Usage;  // the usage line shown by the command help
  std::vector<Flag> Flags;
  std::vector<Command> Subcommands;
  std::vector<Example> Examples;  // the help layout's "Examples" (Description, Command)
  ActionFunc Action;
  UsageErrorFunc OnUsageError;
  // Checks the parsed flags together (two that cannot be given at once); a
  // failure is a usage error, handled as one of a flag that cannot be parsed.
  std::function<Status(const Context&)> CheckFlags;
  bool Hidden = false;
  // The framework's own commands (help) run without the application's
  // BeforeAction hook: they only read the command table.
  bool Builtin = false;
  // Whether words that are not flags mean something to the action. A command
  // that takes none refuses them: a word it would silently ignore (a name
  // typed without its flag) would run something else than what was asked.
  bool TakesArguments = false;

  // Name, ShortName (when set) and Aliases.
  bool HasName(std::string_view name) const;
  std::vector<Flag> VisibleFlags() const;
};

// The framework's own "help" command (alias "h").
Command HelpCommand();

}  // namespace monitoring::sdk::cli
