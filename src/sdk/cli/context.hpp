#pragma once
// What an action or handler sees of a run: the application (or command
// group) it runs in, the command, the parsed flags and the plain arguments.

#include <string>
#include <string_view>
#include <vector>

#include "sdk/cli/flag_set.hpp"

namespace monitoring::sdk::cli {

class App;
struct Command;

class Context {
 public:
  Context(App& app, FlagSet flags, const Context* parent, const Command* command = nullptr)
      : app_(&app), flags_(std::move(flags)), parent_(parent), command_(command) {}

  App& GetApp() const { return *app_; }
  // The running command; null while the application itself parses.
  const Command* GetCommand() const { return command_; }
  const Context* Parent() const { return parent_; }

  // Lookups by any of a flag's names (normally the long one).
  bool IsSet(std::string_view name) const { return flags_.IsSet(name); }
  std::string String(std::string_view name) const { return flags_.Value(name); }
  bool Bool(std::string_view name) const { return flags_.BoolValue(name); }

  // The arguments that are not flags.
  const std::vector<std::string>& Args() const { return flags_.Args(); }
  const FlagSet& Flags() const { return flags_; }

 private:
  App* app_;
  FlagSet flags_;
  const Context* parent_;
  const Command* command_;
};

}  // namespace monitoring::sdk::cli
