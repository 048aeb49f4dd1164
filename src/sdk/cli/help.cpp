#include "sdk/cli/help.hpp"

#include <ostream>

#include "sdk/cli/column_aligner.hpp"
#include "text/template.hpp"

namespace monitoring::sdk::cli {
namespace {

nlohmann::json commandData(const Command& command) {
  nlohmann::json flags = nlohmann::json::array();
  for (const auto& flag : command.VisibleFlags()) flags.push_back(flag.HelpLine());
  return {{"Name", command.Name},
          {"ShortName", command.ShortName},
          {"Aliases", command.Aliases},
          {"Category", command.Category},
          {"Description", command.Description},
          {"Usage", command.Usage},
          {"VisibleFlags", std::move(flags)}};
}

nlohmann::json appData(const App& app) {
  nlohmann::json all = nlohmann::json::array();
  nlohmann::json visible = nlohmann::json::array();
  for (const auto& command : app.Commands) {
    auto data = commandData(command);
    if (!command.Hidden) visible.push_back(data);
    all.push_back(std::move(data));
  }
  return {{"Name", app.Name},
          {"Usage", app.Usage},
          {"Version", app.Version},
          {"Commands", std::move(all)},
          {"VisibleCommands", std::move(visible)}};
}

Status print(const App& app, std::string_view layout, const nlohmann::json& data) {
  auto text = RenderHelp(layout, data);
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
  if (!app.CommandNotFound) return Fail("No help topic for '" + std::string(name) + "'", ErrorKind::Usage);
  app.CommandNotFound(context, std::string(name));
  return {};
}

Status ShowSubcommandHelp(const Context& context) {
  if (const Command* command = context.GetCommand()) return ShowCommandHelp(context, command->Name);
  return ShowGroupHelp(context.GetApp());
}

void ShowVersion(const Context& context) {
  const App& app = context.GetApp();
  *app.Writer << app.Name << " version " << app.Version << '\n';
  app.Writer->flush();
}

}  // namespace monitoring::sdk::cli
