/*
 * Runs a command-line application by parsing flags into a Context and dispatching on the first
 * remaining word. Run adds the built-in help command and the help and version flags once, then
 * handles parse errors, help and version before runParsed looks up a command. A command with
 * subcommands goes to RunGroup, which builds a fresh App that copies the outer writers, hooks and
 * templates, then repeats the parse and dispatch on the words after the group's name. A leaf
 * command goes to runCommand, which parses and checks its own flags and calls BeforeAction before
 * its action.
 */
#include "sdk/cli/app.hpp"

#include <algorithm>

#include "sdk/cli/help.hpp"
#include "text/go_format.hpp"
#include "text/visible.hpp"

namespace monitoring::sdk::cli {
namespace {

// Drops the first word, the program's or the command's name. An empty list gives an empty result
// instead of the invalid begin() + 1.
std::vector<std::string> tailOf(const std::vector<std::string>& args) {
  if (args.empty()) return {};
  return {args.begin() + 1, args.end()};
}

Command groupHelpCommand() {
  Command help = HelpCommand();
  // Inside a group, bare help shows the group's help, and help with words shows the help of the
  // named commands.
  help.Action = [](Context& context) -> Status {
    if (!context.Args().empty()) return ShowCommandHelp(context, context.Args());
    return ShowGroupHelp(context.GetApp());
  };
  return help;
}

// "Incorrect Usage. <reason>" and the help on the writer, the reason alone on
// the error writer, where scripts look for it.
Status frameworkUsageError(const App& app, const Error& error, const std::string& lead, const std::function<void()>& help) {
  *app.Writer << lead << error.message << "\n\n";
  help();
  *app.ErrWriter << error.message << "\n";
  // Flushed so the reason reaches the error stream even if the process exits right after.
  app.ErrWriter->flush();
  // The message is kept, but the kind is always Usage, whatever kind the parse error had.
  return Fail(Error(error.message, ErrorKind::Usage));
}

// A word the command does not take. When a flag that must be given is
// missing, the word was most likely meant as its value: the reason says so.
Status unexpectedArgument(const Context& context, const std::vector<Flag>& flags, const std::string& word) {
  std::string reason = "unexpected argument " + text::Quote(word);
  for (const auto& flag : flags) {
    // Only the first required, value-taking flag that is still unset is suggested. For example,
    // the word foo with such a flag unset gives "unexpected argument" plus "did you mean <flag>
    // foo?".
    if (flag.Required && flag.TakesValue() && !context.IsSet(flag.Names().front())) {
      reason += "; did you mean " + flag.DisplayName() + " " + text::Visible(word) + "?";
      break;
    }
  }
  return Fail(std::move(reason), ErrorKind::Usage);
}

// What a command without an action does: the help of the named command, or
// its own help.
Status helpAction(Context& context) {
  if (!context.Args().empty()) return ShowCommandHelp(context, context.Args().front());
  return ShowSubcommandHelp(context);
}

Status runCommand(const Command& command, Context& parent) {
  // A command with subcommands runs as a nested application, which uses its Flags and Action.
  if (!command.Subcommands.empty()) return App::RunGroup(command, parent);
  auto flags = command.Flags;
  // Help is added to a copy, so every command accepts it without changing the command table.
  flags.push_back(HelpFlag());
  FlagSet set(flags);
  auto parsed = set.Parse(ReorderArgs(flags, tailOf(parent.Args())));
  if (parsed) parsed = set.Normalize(flags);
  Context context(parent.GetApp(), std::move(set), &parent, &command);
  // Stray words, then required flags, then CheckFlags are checked, each only if the previous check
  // passed and help was not asked. This lets help work even when required flags are missing.
  if (parsed && !context.Bool("help") && !command.TakesArguments && !command.Builtin && !context.Args().empty()) {
    parsed = unexpectedArgument(context, flags, context.Args().front());
  }
  if (parsed && !context.Bool("help")) parsed = context.Flags().CheckRequired(flags);
  if (parsed && !context.Bool("help") && command.CheckFlags) parsed = command.CheckFlags(context);
  if (!parsed) {
    // False tells the hook the error came from a command; RunGroup passes true for a group.
    if (command.OnUsageError) return command.OnUsageError(context, parsed.error(), false);
    // the usage error is what the caller needs, not the help's result
    return frameworkUsageError(context.GetApp(), parsed.error(), "Incorrect Usage: ",
                               [&] { (void)ShowCommandHelp(context, command.Name); });
  }
  if (context.Bool("help")) return ShowCommandHelp(context, command.Name);
  if (command.Action) {
    // Builtin commands skip BeforeAction, so help still runs when the hook would fail.
    if (const auto& before = context.GetApp().BeforeAction; before && !command.Builtin) {
      if (auto ready = before(context); !ready) return ready;
    }
    return command.Action(context);
  }
  return helpAction(context);
}

}  // namespace

HelpTemplates DefaultHelpTemplates() {
  return {
      "NAME:\n   {{.Name}} - {{.Usage}}\n\nUSAGE:\n   {{.Name}} command [arguments...] [options...]\n\n"
      "COMMANDS:\n{{range .VisibleCommands}}   {{.Name}}{{ \"\\t\" }}{{.Description}}\n{{end}}",
      "NAME:\n   {{.Name}} - {{.Description}}\n\nUSAGE:\n   {{.Usage}}\n"
      "{{with .VisibleFlags}}\nOPTIONS:\n{{range .}}   {{.}}\n{{end}}{{end}}",
      "NAME:\n   {{.Name}} - {{.Usage}}\n\nUSAGE:\n   {{.Name}} command [arguments...] [options...]\n\n"
      "COMMANDS:\n{{range .VisibleCommands}}   {{.Name}}{{ \"\\t\" }}{{.Description}}\n{{end}}",
  };
}

const Command* App::FindCommand(std::string_view name) const {
  // The first command whose HasName matches wins.
  const auto it = std::ranges::find_if(Commands, [&](const Command& c) { return c.HasName(name); });
  return it == Commands.end() ? nullptr : &*it;
}

std::vector<const Command*> App::VisibleCommands() const {
  std::vector<const Command*> visible;
  for (const auto& command : Commands)
    if (!command.Hidden) visible.push_back(&command);
  return visible;
}

void App::setup() {
  // Without this guard, a second Run would append the help and version flags again.
  if (setUp_) return;
  setUp_ = true;
  // A help command already in the table is kept.
  if (!FindCommand("help")) Commands.push_back(HelpCommand());
  Flags.push_back(HelpFlag());
  Flags.push_back(VersionFlag());
}

Status App::Run(const std::vector<std::string>& arguments) {
  setup();
  FlagSet set(Flags);
  const auto parsed = set.Parse(tailOf(arguments));
  const auto normalized = set.Normalize(Flags);
  Context context(*this, std::move(set), nullptr);
  // In Run, a normalize failure is reported before a parse failure. It is returned as it is,
  // without OnUsageError or the Usage kind.
  if (!normalized) {
    *Writer << normalized.error().message << '\n';
    (void)ShowAppHelp(context);  // the usage error is what the caller needs
    *ErrWriter << normalized.error().message << '\n';
    return normalized;
  }
  if (!parsed) {
    if (OnUsageError) return OnUsageError(context, parsed.error(), false);
    return frameworkUsageError(*this, parsed.error(), "Incorrect Usage. ", [&] { (void)ShowAppHelp(context); });
  }
  if (context.Bool("help")) return ShowAppHelp(context);
  if (context.Bool("version")) {
    ShowVersion(context);
    return {};
  }
  return runParsed(context);
}

Status App::runParsed(Context& context) {
  const auto& args = context.Args();
  // A named command comes first, then the application's Action. Any leftover words go to
  // ShowCommandHelp as a whole list, and only then comes the application or group help.
  if (!args.empty())
    if (const Command* command = FindCommand(args.front())) return runCommand(*command, context);
  if (Action) return Action(context);
  if (!args.empty()) return ShowCommandHelp(context, args);
  return isGroup_ ? ShowGroupHelp(*this) : ShowAppHelp(context);
}

Status App::RunGroup(const Command& group, Context& parent) {
  const App& outer = parent.GetApp();
  App app;
  // Makes runParsed fall back to ShowGroupHelp.
  app.isGroup_ = true;
  // For example, an outer name "mon" and a group "agent" give "mon agent".
  app.Name = outer.Name + " " + group.Name;
  app.Usage = group.Usage;
  app.Version = outer.Version;
  app.Metadata = outer.Metadata;
  app.Commands = group.Subcommands;
  // Appended after the subcommands, so FindCommand finds a subcommand named help first.
  app.Commands.push_back(groupHelpCommand());
  app.Flags = group.Flags;
  // Only the help flag is added; unlike setup, this adds no version flag.
  app.Flags.push_back(HelpFlag());
  app.Writer = outer.Writer;
  app.ErrWriter = outer.ErrWriter;
  app.CommandNotFound = outer.CommandNotFound;
  app.Templates = outer.Templates;
  app.Action = group.Action;
  app.OnUsageError = group.OnUsageError;
  app.BeforeAction = outer.BeforeAction;

  FlagSet set(app.Flags);
  // parent.Args() still starts with the group's name, which tailOf drops.
  const auto parsed = set.Parse(tailOf(parent.Args()));
  const auto normalized = set.Normalize(app.Flags);
  Context context(app, std::move(set), &parent);
  if (!normalized) {
    *app.Writer << normalized.error().message << "\n\n";
    (void)ShowGroupHelp(app);  // the usage error is what the caller needs
    *app.ErrWriter << normalized.error().message << '\n';
    return normalized;
  }
  if (!parsed) {
    if (app.OnUsageError) return app.OnUsageError(context, parsed.error(), true);
    return frameworkUsageError(app, parsed.error(), "Incorrect Usage. ", [&] { (void)ShowGroupHelp(app); });
  }
  if (context.Bool("help")) return ShowGroupHelp(app);
  return app.runParsed(context);
}

}  // namespace monitoring::sdk::cli
