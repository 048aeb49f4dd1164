// platform-metrics-receiver: makes one instance the receiver of the
// platform's metrics, asking before the role is taken from another instance.
#include "api/monitoring_api.hpp"
#include "commands/actions.hpp"
#include "commands/service_instances.hpp"
#include "commands/targeting.hpp"
#include "i18n/i18n.hpp"
#include "sdk/terminal/colors.hpp"
#include "text/go_format.hpp"

namespace monitoring::commands {

using sdk::terminal::CommandColor;
using sdk::terminal::EntityNameColor;

namespace {

struct Target {
  std::string guid;
  std::string name;
};

class ReceiverSwitch {
 public:
  ReceiverSwitch(sdk::terminal::UI& ui, sdk::plugin::PluginContext& context, Target target)
      : ui_(ui), context_(context), target_(std::move(target)) {}

  // Takes the role from `doc` and gives it to the target, in that order; a
  // failed update stops the command and leaves earlier updates in place.
  Status Switch(const models::JSONDoc& doc) {
    if (auto off = api::ConfigurePlatformMetrics(context_, doc.GUID, false); !off) return failed(off.error());
    return Enable();
  }

  Status Enable() {
    if (auto on = api::ConfigurePlatformMetrics(context_, target_.guid, true); !on) return failed(on.error());
    ui_.Ok();
    ui_.Say(i18n::T("t_output_platform_metrics_enabled"), EntityNameColor(target_.name));
    return {};
  }

 private:
  Status failed(const Error& error) {
    ui_.Failed("%s", error.message);
    return Fail(error);
  }

  sdk::terminal::UI& ui_;
  sdk::plugin::PluginContext& context_;
  Target target_;
};

}  // namespace

Status ServiceInstancesPlatformAction(const MonitoringCommands& commands, sdk::cli::Context& ctx) {
  auto& ui = *commands.ui;
  auto& context = *commands.qv;
  if (!ctx.IsSet("name")) {
    return commands.OnUsageError(ctx, Error("the name of the instance is required", ErrorKind::Usage), false);
  }
  const std::string nameFlag = ctx.String("name");
  const std::string instanceName = nameFlag.empty() ? std::string("all") : nameFlag;
  const std::string region = GetTargetRegion(context, ctx);
  const bool force = ctx.Bool("force");

  models::ListingOptions options{.Type = "SIPlatform", .ServiceName = "all", .InstanceName = instanceName,
                                 .Region = region, .ResourceGroupID = "", .Output = ""};
  auto found = api::GetAllServiceInstances(context, options);
  if (!found) {
    ui.Failed("%s", i18n::T("t_output_something_went_wrong") + " " + found.error().message);
    return Fail(found.error());
  }
  static const ScanResult kEmpty;
  const ScanResult& result = found->result ? *found->result : kEmpty;

  // First pass: the instance to make the receiver; the last match wins.
  std::optional<Target> target;
  for (const auto& item : result.Items) {
    const std::string* name = ItemTextProperty(item, "name");
    if (!name || *name != instanceName) continue;
    models::JSONDoc doc = ItemDocument(item);
    target = Target{doc.GUID, doc.Name};
  }
  if (!target) {
    ui.Failed(i18n::T("t_output_no_instance_found"), EntityNameColor(nameFlag), EntityNameColor(region),
              CommandColor("corvancloud monitoring service-instances"));
    return {};
  }

  // Second pass: every current receiver. One answer serves the whole run and
  // is the default of the next question.
  ReceiverSwitch receiver(ui, context, *target);
  bool receiverSeen = false;
  bool answer = false;
  for (const auto& item : result.Items) {
    const models::JSONDoc doc = ItemDocument(item);
    if (!doc.Parameters.DefaultReceiver) continue;
    receiverSeen = true;
    const std::string current = ItemProperty(item, "name");
    if (current == nameFlag) {
      ui.Ok();
      ui.Say(i18n::T("t_output_platform_metrics_set"), EntityNameColor(current));
      continue;
    }
    if (!force) {
      auto prompt = ui.Prompt(text::Format(i18n::T("t_output_prompt_message"), EntityNameColor(current)), {});
      if (auto asked = prompt.Resolve(&answer); !asked) {
        ui.Failed("%s", asked.error().message);
        return Fail(asked.error());
      }
      if (!answer) continue;
    }
    if (auto switched = receiver.Switch(doc); !switched) return switched;
  }
  if (!receiverSeen) return receiver.Enable();
  return {};
}

}  // namespace monitoring::commands
