#include "commands/platform_metrics_receiver.hpp"

#include <optional>

#include "api/monitoring_api.hpp"
#include "api/search_items.hpp"
#include "commands/failure_report.hpp"
#include "commands/flags.hpp"
#include "commands/targeting.hpp"
#include "commands/usage.hpp"
#include "i18n/i18n.hpp"
#include "sdk/terminal/colors.hpp"
#include "text/go_format.hpp"
#include "text/visible.hpp"

namespace monitoring::commands {

using api::ItemDocument;
using api::ItemProperty;
using api::ItemTextProperty;
using platformservices::globalsearchv2::ScanResult;
using sdk::terminal::EntityNameColor;

namespace {

struct Target {
  std::string guid;
  std::string name;
};

class ReceiverSwitch {
 public:
  ReceiverSwitch(sdk::terminal::UI& ui, api::Platform& platform, Target target)
      : ui_(ui), platform_(platform), target_(std::move(target)) {}

  // Takes the role from `current` and gives it to the target, in that order.
  // When the second update fails after the first succeeded, the account would
  // be left without a receiver: the old one is put back once, and the user is
  // told which instance receives the platform metrics now.
  Status Switch(const models::JSONDoc& doc, const std::string& current) {
    if (auto off = update(doc.GUID, false); !off) return failed(FailureText(off.error()), off.error());
    auto on = update(target_.guid, true);
    if (!on) {
      std::string report = FailureText(on.error()) + "\n";
      if (auto restored = update(doc.GUID, true); restored) {
        report += text::Format(i18n::T("t_output_receiver_restored"), EntityNameColor(current));
      } else if (targetEnabled_) {
        // An earlier switch of this run made the target a receiver; it still is.
        report += text::Format(i18n::T("t_output_receiver_not_restored"), EntityNameColor(current),
                               FailureText(restored.error()), EntityNameColor(target_.name));
      } else {
        report += text::Format(i18n::T("t_output_receiver_none"), EntityNameColor(current),
                               FailureText(restored.error()));
      }
      return failed(report, on.error());
    }
    return announce();
  }

  Status Enable() {
    if (auto on = update(target_.guid, true); !on) return failed(FailureText(on.error()), on.error());
    return announce();
  }

  bool Changed() const { return changed_; }

 private:
  Status update(const std::string& guid, bool value) {
    auto done = api::ConfigurePlatformMetrics(platform_, guid, value);
    if (done) changed_ = true;
    return done;
  }

  Status announce() {
    targetEnabled_ = true;
    ui_.Ok();
    ui_.Say(i18n::T("t_output_platform_metrics_enabled"), EntityNameColor(text::Visible(target_.name)));
    return {};
  }

  Status failed(const std::string& text, const Error& error) { return ReportFailure(ui_, text, error); }

  sdk::terminal::UI& ui_;
  api::Platform& platform_;
  Target target_;
  bool changed_ = false;
  bool targetEnabled_ = false;
};

// The instance to make the receiver; the last match wins.
std::optional<Target> findTarget(const ScanResult& result, const std::string& instanceName) {
  std::optional<Target> target;
  for (const auto& item : result.Items) {
    const std::string* name = ItemTextProperty(item, "name");
    if (!name || *name != instanceName) continue;
    models::JSONDoc doc = ItemDocument(item);
    target = Target{doc.GUID, doc.Name};
  }
  return target;
}

// Takes the role from every current receiver but the target. One answer
// serves the whole run and is the default of the next question.
Status handOver(sdk::terminal::UI& ui, const ScanResult& result, const std::string& instanceName,
                ReceiverSwitch& receiver, bool force) {
  bool receiverSeen = false;
  bool declined = false;
  bool answer = false;
  for (const auto& item : result.Items) {
    const models::JSONDoc doc = ItemDocument(item);
    if (!doc.Parameters.DefaultReceiver) continue;
    receiverSeen = true;
    const std::string current = ItemProperty(item, "name");
    if (current == instanceName) {
      ui.Ok();
      ui.Say(i18n::T("t_output_platform_metrics_set"), EntityNameColor(text::Visible(current)));
      continue;
    }
    if (!force) {
      // The name is the platform's text: the question shows it, the terminal never obeys it.
      auto prompt =
          ui.Prompt(text::Format(i18n::T("t_output_prompt_message"), EntityNameColor(text::Visible(current))), {});
      if (auto asked = prompt.Resolve(&answer); !asked) return ReportFailure(ui, asked.error());
      if (!answer) {
        declined = true;
        continue;
      }
    }
    if (auto switched = receiver.Switch(doc, current); !switched) return switched;
  }
  if (!receiverSeen) return receiver.Enable();
  // A "no" is a fine answer, but the user should not have to guess what it did.
  if (declined && !receiver.Changed()) ui.Say(i18n::T("t_output_nothing_changed"));
  return {};
}

}  // namespace

const std::vector<sdk::cli::Flag>& ServiceInstancesPlatformFlags() {
  using i18n::T;
  static const std::vector<sdk::cli::Flag> flags{
      Required(sdk::cli::StringFlag(Names().InstanceNameFlagName, T("t_flag_resource_name"))),
      RegionFlag(),
      sdk::cli::BoolFlag(Names().ForceFlagName, T("Force action.")),
  };
  return flags;
}

sdk::cli::Command MonitoringCommands::GetServiceInstancesPlatformMetadata() const {
  const auto& u = Usages();
  sdk::cli::Command command;
  command.Name = "platform-metrics-receiver";
  command.Category = std::string(PluginNameSpace);
  command.Description = i18n::T("t_service_instances_platform_command_description");
  command.Usage =
      CommandPrefix() + u.ServiceInstancesPlatformCommandUsage + u.InstanceNameUsage + u.RegionUsage + u.ForceUsage;
  command.Flags = ServiceInstancesPlatformFlags();
  Bind(command, *this, &ServiceInstancesPlatformAction);
  return command;
}

Status ServiceInstancesPlatformAction(const MonitoringCommands& commands, sdk::cli::Context& ctx) {
  auto& ui = *commands.ui;
  auto& context = *commands.qv;
  // --name is required and not empty, --region not empty when given: the
  // framework refused anything else before the session was looked at.
  const std::string instanceName = ctx.String("name");
  const std::string region = GetTargetRegion(context, ctx);
  const bool force = ctx.Bool("force");

  const models::ListingOptions options{.Type = "SIPlatform", .ServiceName = "all", .InstanceName = instanceName,
                                       .Region = region, .ResourceGroupID = "", .Output = ""};
  auto found = api::GetAllServiceInstances(*commands.platform, options);
  if (!found) return ReportListingFailure(ui, found.error());
  static const ScanResult kEmpty;
  const ScanResult& result = found->result ? *found->result : kEmpty;

  auto target = findTarget(result, instanceName);
  if (!target) return ReportNoInstance(ui, instanceName, region);
  ReceiverSwitch receiver(ui, *commands.platform, *target);
  return handOver(ui, result, instanceName, receiver, force);
}

}  // namespace monitoring::commands
