#include "plugin/monitoring.hpp"

#include <cstdlib>

#include "commands/command_table.hpp"
#include "commands/get_commands.hpp"
#include "i18n/i18n.hpp"
#include "plugin/help_layouts.hpp"
#include "plugin/plugin_values.hpp"
#include "sdk/terminal/colors.hpp"
#include "sdk/terminal/console.hpp"
#include "utils/access_token.hpp"

namespace monitoring::plugin {
namespace {

using sdk::terminal::CommandColor;

// Said for a name that matches no command (also after "help" and in a group).
sdk::cli::CommandNotFoundFunc unknownCommandHandler(sdk::terminal::UI& ui) {
  return [&ui](const sdk::cli::Context&, const std::string& command) {
    Help()["Command"] = command;
    ui.Say(i18n::T("t_command_not_found", Help()));
  };
}

}  // namespace

sdk::plugin::PluginMetadata Monitoring::GetMetadata() {
  sdk::plugin::PluginMetadata metadata;
  metadata.Name = std::string(PluginName);
  metadata.Version = {0, 0, 4};
  metadata.MinCliVersion = {0, 15, 1};
  sdk::plugin::Namespace ns;
  ns.Name = std::string(PluginNameSpace);
  ns.Description = "Manage Corvan Cloud monitoring";  // fixed English text, as the host lists it
  metadata.Namespaces = std::vector<sdk::plugin::Namespace>{ns};
  metadata.Commands = commands::getCommands();
  return metadata;
}

sdk::cli::App createNewApp(sdk::terminal::UI& ui, sdk::plugin::PluginContext& context) {
  sdk::cli::App app;
  app.Templates = HelpLayouts();
  app.Name = "corvancloud " + std::string(PluginName);
  app.Usage = i18n::T("t_plugin_description");
  app.Version = PluginVersion();
  app.Commands = commands::GetCLICommands(&ui, &context);
  app.Writer = &ui.Writer();
  app.ErrWriter = &ui.Writer();
  app.CommandNotFound = unknownCommandHandler(ui);
  return app;
}

Status RunWithUI(sdk::terminal::UI& ui, sdk::plugin::PluginContext& context, const std::vector<std::string>& args) {
  sdk::terminal::SetUserAskedForColors(context.ColorEnabled());
  sdk::terminal::InitColorSupport();
  if (!context.IsLoggedIn()) {
    ui.Say(i18n::T("t_corvancloud_login_first"), CommandColor("corvancloud login"));
    return {};
  }
  if (utils::IsTokenExpired(context.IAMToken())) {
    // Whatever the renewal's own failure, the way out for the user is a new login.
    if (auto renewed = context.RefreshIAMToken(); !renewed) {
      if (sdk::plugin::IsSessionEnded(renewed.error())) {
        // The user logged out (or in as someone else) while the token was renewed.
        ui.Say(i18n::T("t_corvancloud_login_first"), CommandColor("corvancloud login"));
        return {};
      }
      ui.Failed(i18n::T("t_invalid_refresh_token"), CommandColor("corvancloud login"));
      return {};
    }
  }
  auto app = createNewApp(ui, context);
  std::vector<std::string> arguments{std::string(PluginName)};
  arguments.insert(arguments.end(), args.begin(), args.end());
  return app.Run(arguments);
}

void Monitoring::Run(sdk::plugin::PluginContext& context, const std::vector<std::string>& args) {
  auto ui = sdk::terminal::NewStdUI();
  const auto status = RunWithUI(*ui, context, args);
  sdk::terminal::Output().flush();
  sdk::terminal::ErrOutput().flush();
  if (!status) std::exit(1);
}

}  // namespace monitoring::plugin
