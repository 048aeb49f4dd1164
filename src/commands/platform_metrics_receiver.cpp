// platform-metrics-receiver: makes one instance the receiver of the
// platform's metrics, asking before the role is taken from another instance.
#include "api/monitoring_api.hpp"
#include "commands/actions.hpp"
#include "commands/failure_text.hpp"
#include "commands/service_instances.hpp"
#include "commands/targeting.hpp"
#include "i18n/i18n.hpp"
#include "sdk/terminal/colors.hpp"
#include "text/visible.hpp"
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
    auto done = api::ConfigurePlatformMetrics(context_, guid, value);
    if (done) changed_ = true;
    return done;
  }

  Status announce() {
    targetEnabled_ = true;
    ui_.Ok();
    ui_.Say(i18n::T("t_output_platform_metrics_enabled"), EntityNameColor(text::Visible(target_.name)));
    return {};
  }

  Status failed(const std::string& text, const Error& error) {
    ui_.Failed("%s", text);
    return Fail(error);
  }

  sdk::terminal::UI& ui_;
  sdk::plugin::PluginContext& context_;
  Target target_;
  bool changed_ = false;
  bool targetEnabled_ = false;
};

}  // namespace

Status ServiceInstancesPlatformAction(const MonitoringCommands& commands, sdk::cli::Context& ctx) {
  auto& ui = *commands.ui;
  auto& context = *commands.qv;
  // --name is required and not empty, --region not empty when given: the
  // framework refused anything else before the session was looked at.
  const std::string nameFlag = ctx.String("name");
  const std::string& instanceName = nameFlag;
  const std::string region = GetTargetRegion(context, ctx);
  const bool force = ctx.Bool("force");

  models::ListingOptions options{.Type = "SIPlatform", .ServiceName = "all", .InstanceName = instanceName,
                                 .Region = region, .ResourceGroupID = "", .Output = ""};
  auto found = api::GetAllServiceInstances(context, options);
  if (!found) {
    ui.Failed("%s", i18n::T("t_output_something_went_wrong") + " " + FailureText(found.error()));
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
    ui.Failed(i18n::T("t_output_no_instance_found"), EntityNameColor(text::Visible(nameFlag)),
              EntityNameColor(text::Visible(region)),
              CommandColor("corvancloud monitoring service-instances"));
    return Fail("no instance named " + nameFlag, ErrorKind::NotFound);
  }

  // Second pass: every current receiver. One answer serves the whole run and
  // is the default of the next question.
  ReceiverSwitch receiver(ui, context, *target);
  bool receiverSeen = false;
  bool declined = false;
  bool answer = false;
  for (const auto& item : result.Items) {
    const models::JSONDoc doc = ItemDocument(item);
    if (!doc.Parameters.DefaultReceiver) continue;
    receiverSeen = true;
    const std::string current = ItemProperty(item, "name");
    if (current == nameFlag) {
      ui.Ok();
      ui.Say(i18n::T("t_output_platform_metrics_set"), EntityNameColor(text::Visible(current)));
      continue;
    }
    if (!force) {
      // The name is the platform's text: the question shows it, the terminal never obeys it.
      auto prompt =
          ui.Prompt(text::Format(i18n::T("t_output_prompt_message"), EntityNameColor(text::Visible(current))), {});
      if (auto asked = prompt.Resolve(&answer); !asked) {
        ui.Failed("%s", asked.error().message);
        return Fail(asked.error());
      }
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

}  // namespace monitoring::commands
