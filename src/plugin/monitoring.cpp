#include "plugin/monitoring.hpp"

#include <any>
#include <chrono>
#include <cstdlib>
#include <cstring>

#include "base/held_secrets.hpp"
#include "base/version.hpp"
#include "commands/command_table.hpp"
#include "commands/failure_report.hpp"
#include "commands/get_commands.hpp"
#include "http/access_token_source.hpp"
#include "http/http.hpp"
#include "http/unexpected_answer.hpp"
#include "i18n/i18n.hpp"
#include "plugin/help_layouts.hpp"
#include "plugin/help_topics.hpp"
#include "plugin/plugin_values.hpp"
#include "plugin/trace_setting.hpp"
#include "sdk/authentication/token_errors.hpp"
#include "sdk/cli/help.hpp"
#include "sdk/configuration/env.hpp"
#include "sdk/rest/error_response.hpp"
#include "sdk/session/expiry.hpp"
#include "sdk/terminal/checked_output.hpp"
#include "sdk/terminal/colors.hpp"
#include "sdk/terminal/console.hpp"
#include "text/go_format.hpp"
#include "text/json_parse.hpp"
#include "text/visible.hpp"

namespace monitoring::plugin {
namespace {

using sdk::terminal::CommandColor;

// The mark of a run that needs `corvancloud login` before anything else.
struct LoginRequired {};

// Said for a name that matches no command (also after "help" and in a group).
// A near command name is suggested on the error stream, so that the standard
// output stays what scripts already know.
sdk::cli::CommandNotFoundFunc unknownCommandHandler(sdk::terminal::UI& ui) {
  return [&ui](const sdk::cli::Context& context, const std::string& command) {
    Help()["Command"] = text::Visible(command);  // what was typed, echoed visible
    ui.Say(i18n::T("t_command_not_found", Help()));
    const std::string closest = sdk::cli::ClosestCommandName(context.GetApp(), command);
    if (!closest.empty()) {
      ui.ErrWriter() << i18n::T("t_command_did_you_mean", {{"Command", closest}}) << '\n';
      ui.ErrWriter().flush();
    }
  };
}

// What stands after "could not be renewed": an error answer that is not the
// token service's JSON is named by its status line, not by its raw body.
std::string renewalCause(const Error& error) {
  if (const auto* response = sdk::rest::AsErrorResponse(error)) {
    const auto document = text::ParseJSON(response->Message);
    if (!document || !document->is_object()) return http::StatusLine(response->StatusCode);
  }
  return commands::FailureText(error);
}

// The session a command needs: a login, and an access token that does not
// expire within the next ten minutes. Runs only when a command's action is
// about to run, so help, version and usage errors work without a session
// and without the network.
// With machine output (json, tsv) standard output holds the data and
// nothing else: a script that pipes it into a JSON reader reads the log-in
// request on the error stream, and the exit status.
Status checkSession(sdk::terminal::UI& ui, sdk::plugin::PluginContext& context, bool machineOutput) {
  auto sayLoginFirst = [&] {
    if (machineOutput) {
      ui.ErrWriter() << text::Format(i18n::T("t_corvancloud_login_first"), CommandColor("corvancloud login")) << '\n';
      ui.ErrWriter().flush();
    } else {
      ui.Say(i18n::T("t_corvancloud_login_first"), CommandColor("corvancloud login"));
    }
  };
  if (!context.IsLoggedIn()) {
    sayLoginFirst();
    return Fail("not logged in", ErrorKind::Authentication, LoginRequired{});
  }
  if (!sdk::session::IsTokenExpired(context.IAMToken())) return {};
  auto renewed = context.RefreshIAMToken();
  if (renewed) {
    if (!renewed->NotSaved.empty()) {
      // The command runs on the new token all the same; the user learns,
      // once, why the next command will renew again. On the error stream, so
      // that the standard output stays what scripts read.
      ui.ErrWriter() << i18n::T("t_session_not_saved", {{"Cause", text::Visible(renewed->NotSaved)}}) << '\n';
      ui.ErrWriter().flush();
    }
    return {};
  }
  if (sdk::session::IsSessionEnded(renewed.error())) {
    // The user logged out (or in as someone else) while the token was renewed.
    sayLoginFirst();
    return Fail(renewed.error().message, ErrorKind::Authentication, LoginRequired{});
  }
  // Only a refusal spends the stored login; a service that could not be
  // reached or answered nonsense leaves it as good as it was.
  if (sdk::authentication::IsRefusal(renewed.error())) {
    ui.Failed(i18n::T("t_invalid_refresh_token"), CommandColor("corvancloud login", sdk::terminal::Stream::Err));
    return Fail(renewed.error().message, ErrorKind::Authentication, LoginRequired{});
  }
  ui.Failed("%s", i18n::T("t_token_renewal_failed", {{"Cause", renewalCause(renewed.error())}}));
  return Fail(renewed.error());
}

// The secrets the run starts with: the stored session and an API key in the
// environment. The trace masks each wherever it appears, even where no rule
// by key or header would find it.
void holdSessionSecrets(sdk::plugin::PluginContext& context) {
  HoldSecret(sdk::session::TrimBearer(context.IAMToken()));
  HoldSecret(context.IAMRefreshToken());
  HoldSecret(sdk::configuration::EnvAPIKey.Get());
}

// The session's access token as the platform's clients ask for it: the one
// stored at the moment they ask, so that a renewal earlier in the run counts.
class SessionAccessToken final : public http::AccessTokenSource {
 public:
  explicit SessionAccessToken(sdk::plugin::PluginContext& context) : context_(context) {}
  std::string AccessToken() override { return sdk::session::TrimBearer(context_.IAMToken()); }

 private:
  sdk::plugin::PluginContext& context_;
};

}  // namespace

int ExitStatus(const Status& outcome) {
  if (outcome) return 0;
  if (outcome.error().is(ErrorKind::Usage)) return 2;
  if (std::any_cast<LoginRequired>(&outcome.error().payload)) return 4;
  return 1;
}

sdk::plugin::PluginMetadata Monitoring::GetMetadata() {
  sdk::plugin::PluginMetadata metadata;
  metadata.Name = std::string(PluginName);
  const VersionNumbers version = ProgramVersion();
  metadata.Version = {version.Major, version.Minor, version.Build};
  metadata.MinCliVersion = {0, 15, 1};
  sdk::plugin::Namespace ns;
  ns.Name = std::string(PluginNameSpace);
  ns.Description = "Manage Corvan Cloud monitoring";  // fixed English text, as the host lists it
  metadata.Namespaces = std::vector<sdk::plugin::Namespace>{ns};
  metadata.Commands = commands::getCommands();
  return metadata;
}

sdk::cli::App createNewApp(sdk::terminal::UI& ui, sdk::plugin::PluginContext& context, api::Platform* platform) {
  sdk::cli::App app;
  app.Templates = HelpLayouts();
  app.Name = "corvancloud " + std::string(PluginName);
  app.Usage = i18n::T("t_plugin_description");
  app.Version = PluginVersion();
  app.Commands = commands::GetCLICommands(&ui, &context, platform);
  app.Writer = &ui.Writer();
  app.ErrWriter = &ui.ErrWriter();
  app.HelpTopics = HelpTopics();
  app.CommandNotFound = unknownCommandHandler(ui);
  app.BeforeAction = [&ui, &context](sdk::cli::Context& ctx) {
    return checkSession(ui, context, commands::MachineOutput(ctx));
  };
  return app;
}

Status RunCommand(sdk::plugin::PluginContext& context, const std::vector<std::string>& args, const RunParts& parts) {
  // Every setting of the run, read once, here: where the platform is, its
  // limits, the trace.
  SessionAccessToken tokens(context);
  const api::SessionSettings session{
      .RequestTimeLimit = std::chrono::seconds(sdk::plugin::RequestTimeLimitSeconds(context.HTTPTimeout())),
      .Trace = context.Trace()};
  api::Platform platform(api::ReadPlatformSettings(session, parts.environment), tokens, parts.transport);
  // The session's own token renewal goes out the same way, under the same
  // limits, trust and trace.
  context.UseTransport(platform.Transport());
  // Before anything is sent: the token renewal belongs in the trace too.
  holdSessionSecrets(context);
  StartTraceFromSetting(platform.Settings().Trace, parts.ui.ErrWriter());
  auto app = createNewApp(parts.ui, context, &platform);
  std::vector<std::string> arguments{std::string(PluginName)};
  arguments.insert(arguments.end(), args.begin(), args.end());
  Status outcome = app.Run(arguments);
  StopTrace();
  return outcome;
}

void Monitoring::Run(sdk::plugin::PluginContext& context, const std::vector<std::string>& args) {
  sdk::terminal::SetUserAskedForColors(context.ColorEnabled());
  sdk::terminal::InitColorSupport();
  auto ui = sdk::terminal::NewStdUI();
  int status = ExitStatus(RunCommand(context, args, {*ui, api::ProcessEnvironment}));
  sdk::terminal::Output().flush();
  // What a command printed must have arrived: a script reading the exit
  // status would otherwise take a listing written into a full disk for done.
  if (const int error = sdk::terminal::StandardOutputError(); error != 0) {
    sdk::terminal::ErrOutput() << text::Format(i18n::T("t_output_write_failed"), std::strerror(error))
                               << '\n';
    if (status == 0) status = 1;
  }
  sdk::terminal::ErrOutput().flush();
  if (status != 0) std::exit(status);
}

}  // namespace monitoring::plugin
