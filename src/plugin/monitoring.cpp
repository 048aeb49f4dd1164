#include "plugin/monitoring.hpp"

#include <any>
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
#include "os/environment.hpp"
#include "plugin/help_layouts.hpp"
#include "plugin/help_topics.hpp"
#include "plugin/plugin_values.hpp"
#include "plugin/settings.hpp"
#include "plugin/trace_setting.hpp"
#include "sdk/cli/help.hpp"
#include "sdk/rest/error_response.hpp"
#include "sdk/session/expiry.hpp"
#include "sdk/session/session_check.hpp"
#include "sdk/terminal/checked_output.hpp"
#include "sdk/terminal/colors.hpp"
#include "sdk/terminal/console.hpp"
#include "sdk/terminal/display_width.hpp"
#include "sdk/terminal/live_line.hpp"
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

// Says what the session check found, and stops the command unless the
// session is good to run it on. Runs only when a command's action is about to
// run, so help, version and usage errors work without a session and without
// the network.
// With machine output (json, tsv) standard output holds the data and
// nothing else: a script that pipes it into a JSON reader reads the log-in
// request on the error stream, and the exit status.
Status reportSession(sdk::terminal::UI& ui, sdk::session::SessionCheck check, bool machineOutput) {
  using State = sdk::session::SessionCheck::State;
  switch (check.state) {
    case State::Fresh:
      return {};
    case State::Renewed:
      if (!check.notSaved.empty()) {
        // The command runs on the new token all the same; the user learns,
        // once, why the next command will renew again. On the error stream, so
        // that the standard output stays what scripts read.
        ui.ErrWriter() << i18n::T("t_session_not_saved", {{"Cause", text::Visible(check.notSaved)}}) << '\n';
        ui.ErrWriter().flush();
      }
      return {};
    case State::LoginRequired:
      if (check.refused) {
        ui.Failed(i18n::T("t_invalid_refresh_token"), CommandColor("corvancloud login", sdk::terminal::Stream::Err));
      } else if (machineOutput) {
        ui.ErrWriter() << text::Format(i18n::T("t_corvancloud_login_first"), CommandColor("corvancloud login"))
                       << '\n';
        ui.ErrWriter().flush();
      } else {
        ui.Say(i18n::T("t_corvancloud_login_first"), CommandColor("corvancloud login"));
      }
      return Fail(check.error.message.empty() ? std::string("not logged in") : std::move(check.error.message),
                  ErrorKind::Authentication, LoginRequired{});
    case State::Failed:
      ui.Failed("%s", i18n::T("t_token_renewal_failed", {{"Cause", renewalCause(check.error)}}));
      return Fail(std::move(check.error));
  }
  return {};
}

// The secrets the run starts with: the stored session and an API key in the
// environment. The trace masks each wherever it appears, even where no rule
// by key or header would find it.
void holdSessionSecrets(sdk::session::HostSession& session, const Settings& settings) {
  HoldSecret(sdk::session::TrimBearer(session.IAMToken()));
  HoldSecret(session.IAMRefreshToken());
  HoldSecret(settings.APIKey);
}

// The session's access token as the platform's clients ask for it: the one
// stored at the moment they ask, so that a renewal earlier in the run counts.
class SessionAccessToken final : public http::AccessTokenSource {
 public:
  explicit SessionAccessToken(sdk::session::HostSession& session) : session_(session) {}
  std::string AccessToken() override { return sdk::session::TrimBearer(session_.IAMToken()); }

 private:
  sdk::session::HostSession& session_;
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

sdk::cli::App createNewApp(sdk::terminal::UI& ui, sdk::plugin::PluginContext& context, api::Platform* platform,
                           SessionCheck checkSession) {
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
  if (checkSession) {
    app.BeforeAction = [&ui, checkSession = std::move(checkSession)](sdk::cli::Context& ctx) {
      return reportSession(ui, checkSession(), commands::MachineOutput(ctx));
    };
  }
  return app;
}

Status RunCommand(sdk::plugin::PluginContext& context, const std::vector<std::string>& args, const RunParts& parts) {
  sdk::session::HostSession& session = context.Session();
  // Every setting of the run, read once, here: where the platform is, its
  // limits, the trace, how the session is renewed.
  const Settings settings = ReadSettings(parts.environment, session);
  sdk::terminal::UseEastAsianRule(settings.Terminal.EastAsianWidth);
  sdk::terminal::UseTerminalType(settings.Terminal.Term);
  SessionAccessToken tokens(session);
  // Before anything is sent: the token renewal belongs in the trace too.
  auto trace = OpenTrace(settings.Platform.Trace, parts.ui.ErrWriter());
  api::Platform platform(settings.Platform, tokens, parts.transport, trace);
  holdSessionSecrets(session, settings);
  // The session's own token renewal goes out the same way as every other
  // request, under the same limits, trust and trace.
  auto app = createNewApp(parts.ui, context, &platform, [&session, &settings, &platform] {
    return sdk::session::CheckSession(session, settings.Renewal, platform.Transport());
  });
  std::vector<std::string> arguments{std::string(PluginName)};
  arguments.insert(arguments.end(), args.begin(), args.end());
  Status outcome = app.Run(arguments);
  // The trace ends with the run, whoever still holds the transport: its
  // output (standard error of the UI) may not outlive it.
  if (trace) trace->Stop();
  return outcome;
}

void Monitoring::Run(sdk::plugin::PluginContext& context, const std::vector<std::string>& args) {
  sdk::terminal::SetUserAskedForColors(context.ColorEnabled());
  sdk::terminal::InitColorSupport(os::Getenv);
  auto ui = sdk::terminal::NewStdUI();
  int status = ExitStatus(RunCommand(context, args, {*ui, os::Getenv}));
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
