#pragma once
// The command-line application: parses the application flags (--help/-h,
// --version/-v), dispatches to a command (or a command group, which runs as
// an application of its own), and answers help, version and unknown commands.
//
// Exit behaviour the caller builds on: Run returns an error of kind Usage when
// flags cannot be parsed, a required flag is missing or a command name is
// unknown (after the messages are printed: the reason goes to ErrWriter), and
// whatever error a hook or an action returns. Help and version never fail and
// never run the BeforeAction hook, so they need nothing but the command table.

#include <functional>
#include <iostream>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.hpp"
#include "sdk/cli/command.hpp"
#include "sdk/cli/context.hpp"
#include "sdk/cli/flag.hpp"

namespace monitoring::sdk::cli {

using CommandNotFoundFunc = std::function<void(const Context&, const std::string& command)>;

// A help topic that is not a command: "help NAME" prints its text (tab
// columns aligned as in every help); the application help lists the topics
// (HelpTopics: Name, Summary).
struct HelpTopic {
  std::string Name;
  std::string Summary;
  std::function<std::string()> Text;  // made when asked for
};

// The three help layouts (text/template subset). Data: the application
// (Name, Usage, Version, Commands, VisibleCommands, HelpTopics) or the
// command (Name, ShortName, Usage, Description, Category, VisibleFlags as
// help lines, Examples).
struct HelpTemplates {
  std::string App;
  std::string Command;
  std::string Subcommand;
};
HelpTemplates DefaultHelpTemplates();

class App {
 public:
  std::string Name;
  std::string Usage;
  std::string Version;
  std::map<std::string, std::string> Metadata;
  std::vector<Command> Commands;
  std::vector<Flag> Flags;
  std::vector<HelpTopic> HelpTopics;
  std::ostream* Writer = &std::cout;
  std::ostream* ErrWriter = &std::cerr;
  CommandNotFoundFunc CommandNotFound;
  ActionFunc Action;            // runs when no command is named; default: help
  UsageErrorFunc OnUsageError;  // for the application's own flags
  // Runs after a command's flags are parsed and checked, right before its
  // action; an error stops the run with that error (for example: not logged in).
  ActionFunc BeforeAction;
  HelpTemplates Templates = DefaultHelpTemplates();

  // Runs on the full argument list; arguments[0] is the program's name.
  Status Run(const std::vector<std::string>& arguments);

  const Command* FindCommand(std::string_view name) const;
  std::vector<const Command*> VisibleCommands() const;
  // True for the application a command group runs as.
  bool IsGroup() const { return isGroup_; }

  // Runs `group` (a command with subcommands) as an application of its own on
  // the arguments after the group's name.
  static Status RunGroup(const Command& group, Context& parent);

 private:
  void setup();
  Status runParsed(Context& context);

  bool isGroup_ = false;
  bool setUp_ = false;
};

}  // namespace monitoring::sdk::cli
