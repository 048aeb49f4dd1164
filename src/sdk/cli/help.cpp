/*
 * Builds JSON data from an App or a Command, renders it with one of the application's templates
 * through RenderHelp, which also aligns tab-separated columns, and writes the result to the
 * application's writer. Lookups walk the command table and then subcommands, and unknown names end
 * in UnknownCommand. Edit-distance helpers pick the nearest visible command or flag name as a
 * suggestion.
 */
#include "sdk/cli/help.hpp"

#include <algorithm>
#include <numeric>
#include <ostream>

#include "sdk/cli/column_aligner.hpp"
#include "text/template.hpp"
#include "text/visible.hpp"

namespace monitoring::sdk::cli {
namespace {

nlohmann::json commandData(const Command& command) {
  nlohmann::json flags = nlohmann::json::array();
  // Each entry is a HelpLine holding a tab, which AlignColumns pads once the whole layout is
  // rendered.
  for (const auto& flag : command.VisibleFlags()) flags.push_back(flag.HelpLine());
  nlohmann::json examples = nlohmann::json::array();
  for (const auto& example : command.Examples) {
    examples.push_back({{"Description", example.Description}, {"Command", example.CommandLine}});
  }
  return {{"Name", command.Name},
          {"ShortName", command.ShortName},
          {"Aliases", command.Aliases},
          {"Category", command.Category},
          {"Description", command.Description},
          {"Usage", command.Usage},
          {"VisibleFlags", std::move(flags)},
          {"Examples", std::move(examples)}};
}

nlohmann::json appData(const App& app) {
  nlohmann::json all = nlohmann::json::array();
  nlohmann::json visible = nlohmann::json::array();
  for (const auto& command : app.Commands) {
    auto data = commandData(command);
    // "Commands" holds hidden commands too; only "VisibleCommands" leaves them out, and the layout
    // chooses between them.
    if (!command.Hidden) visible.push_back(data);
    all.push_back(std::move(data));
  }
  nlohmann::json topics = nlohmann::json::array();
  for (const auto& topic : app.HelpTopics) topics.push_back({{"Name", topic.Name}, {"Summary", topic.Summary}});
  return {{"Name", app.Name},
          {"Usage", app.Usage},
          {"Version", app.Version},
          {"Commands", std::move(all)},
          {"VisibleCommands", std::move(visible)},
          {"HelpTopics", std::move(topics)}};
}

Status print(const App& app, std::string_view layout, const nlohmann::json& data) {
  auto text = RenderHelp(layout, data);
  // A template error returns before anything is written, so no partial help reaches the writer.
  if (!text) return Fail(text.error());
  *app.Writer << *text;
  app.Writer->flush();
  return {};
}

}  // namespace

Result<std::string> RenderHelp(std::string_view layout, const nlohmann::json& data) {
  auto text = text::RenderTemplate("help", layout, data);
  if (!text) return text;
  return AlignColumns(*text);
}

Status ShowAppHelp(const Context& context) {
  const App& app = context.GetApp();
  return print(app, app.Templates.App, appData(app));
}

Status ShowGroupHelp(const App& group) { return print(group, group.Templates.Subcommand, appData(group)); }

Status ShowCommandHelp(const Context& context, std::string_view name) {
  const App& app = context.GetApp();
  if (const Command* command = app.FindCommand(name))
    return print(app, app.Templates.Command, commandData(*command));
  return UnknownCommand(context, name);
}

Status ShowCommandHelp(const Context& context, const std::vector<std::string>& path) {
  const App& app = context.GetApp();
  if (path.empty()) return ShowAppHelp(context);
  const Command* command = app.FindCommand(path.front());
  // The walk stops at a command without subcommands, so extra words are ignored:
  // ["alert","list","x"] shows the help of "list" when it has no subcommands.
  for (std::size_t i = 1; command && i < path.size() && !command->Subcommands.empty(); ++i) {
    const auto& subcommands = command->Subcommands;
    const auto it = std::ranges::find_if(subcommands, [&](const Command& c) { return c.HasName(path[i]); });
    if (it == subcommands.end()) return UnknownCommand(context, path[i]);
    command = &*it;
  }
  // Only an unknown first word gets here with null; a miss deeper in the path already returned
  // inside the loop.
  if (!command) return UnknownCommand(context, path.front());
  return print(app, app.Templates.Command, commandData(*command));
}

Status ShowHelpFor(const Context& context, const std::vector<std::string>& path) {
  const App& app = context.GetApp();
  // A topic is tried only for a single word that names no command, so a command hides a topic of
  // the same name; a topic without Text falls through to command help.
  if (path.size() == 1 && !app.FindCommand(path.front())) {
    const auto topic = std::ranges::find_if(app.HelpTopics, [&](const HelpTopic& t) { return t.Name == path.front(); });
    if (topic != app.HelpTopics.end() && topic->Text) {
      *app.Writer << AlignColumns(topic->Text());
      app.Writer->flush();
      return {};
    }
  }
  return ShowCommandHelp(context, path);
}

Status UnknownCommand(const Context& context, std::string_view name) {
  const App& app = context.GetApp();
  // The name is what was typed: echoed visible.
  if (!app.CommandNotFound) return Fail("No help topic for '" + text::Visible(name) + "'", ErrorKind::Usage);
  // The handler runs first, and the run still fails as a usage error after its output.
  app.CommandNotFound(context, std::string(name));
  return Fail("'" + text::Visible(name) + "' is not a registered command", ErrorKind::Usage);
}

namespace {

// Levenshtein distance over bytes: command names are ASCII.
std::size_t editDistance(std::string_view a, std::string_view b) {
  std::vector<std::size_t> row(b.size() + 1);
  std::iota(row.begin(), row.end(), std::size_t{0});
  for (std::size_t i = 1; i <= a.size(); ++i) {
    std::size_t diagonal = row[0];
    row[0] = i;
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const std::size_t above = row[j];
      // Each cell takes the cheapest of deleting, inserting or substituting one byte; row holds
      // the previous row and diagonal its old left neighbour. "lst" against "list" gives 1, one
      // insertion.
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
      diagonal = above;
    }
  }
  return row[b.size()];
}

}  // namespace

std::string ClosestCommandName(const App& app, std::string_view name, std::size_t maxDistance) {
  std::string best;
  // Starting at maxDistance + 1 with a strict < accepts only distances up to maxDistance and keeps
  // the first of equal ones; with none in range the answer is "".
  std::size_t bestDistance = maxDistance + 1;
  for (const Command* command : app.VisibleCommands()) {
    const std::size_t distance = editDistance(name, command->Name);
    if (distance < bestDistance) {
      best = command->Name;
      bestDistance = distance;
    }
  }
  return best;
}

std::string ClosestFlagName(const std::vector<Flag>& flags, std::string_view name, std::size_t maxDistance) {
  std::string best;
  // The bound also caps at the name's length: "regin" gets min(3, 5) = 3 and "region" at distance
  // 1 answers "--region", while a one-letter name only matches exactly.
  std::size_t bestDistance = std::min(maxDistance + 1, name.size());
  for (const auto& flag : flags) {
    if (flag.Hidden) continue;
    for (const auto& alternative : flag.Names()) {
      const std::size_t distance = editDistance(name, alternative);
      if (distance < bestDistance) {
        best = (alternative.size() == 1 ? "-" : "--") + alternative;
        bestDistance = distance;
      }
    }
  }
  return best;
}

Status ShowSubcommandHelp(const Context& context) {
  // With a running command, its help is looked up by Name in the application's table; without one,
  // the application stands for a group and gets the group layout.
  if (const Command* command = context.GetCommand()) return ShowCommandHelp(context, command->Name);
  return ShowGroupHelp(context.GetApp());
}

void ShowVersion(const Context& context) {
  const App& app = context.GetApp();
  *app.Writer << app.Name << " version " << app.Version << '\n';
  app.Writer->flush();
}

}  // namespace monitoring::sdk::cli
