#include "commands/platform_metrics_receiver.hpp"

#include <functional>
#include <optional>
#include <string>
#include <vector>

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

// The instances that receive the platform's metrics according to `result`.
std::vector<std::string> receiversIn(const ScanResult& result) {
  std::vector<std::string> names;
  for (const auto& item : result.Items) {
    if (ItemDocument(item).Parameters.DefaultReceiver) names.push_back(ItemProperty(item, "name"));
  }
  return names;
}

// What the instances read again say: which of them receive the metrics now.
std::string receiversNowText(const std::vector<std::string>& names) {
  if (names.empty()) return i18n::T("t_output_receiver_now_none");
  if (names.size() == 1) {
    return text::Format(i18n::T("t_output_receiver_now_one"), EntityNameColor(text::Visible(names.front())));
  }
  std::string list;
  for (const auto& name : names) {
    if (!list.empty()) list += ", ";
    list += EntityNameColor(text::Visible(name));
  }
  return text::Format(i18n::T("t_output_receiver_now_several"), list);
}

class ReceiverSwitch {
 public:
  // `readBack` searches the instances again, as the command did first.
  using ReadBack = std::function<Result<core::Reply<ScanResult>>()>;

  ReceiverSwitch(sdk::terminal::UI& ui, api::Platform& platform, Target target, ReadBack readBack)
      : ui_(ui), platform_(platform), target_(std::move(target)), readBack_(std::move(readBack)) {}

  // Takes the role from `current` and gives it to the target, in that order.
  // When the second update is refused after the first succeeded, the account
  // would be left without a receiver: the old one is put back once, and the
  // user is told which instance receives the platform metrics now. An update
  // whose outcome is unknown (see UpdateOutcomeUnknown) is never answered
  // with another update on a guess: that could leave two receivers or none.
  // The instances are read again instead, and the report says what is true.
  Status Switch(const models::JSONDoc& doc, const std::string& current) {
    if (auto off = update(doc.GUID, false); !off) return failedUpdate(off.error());
    auto on = update(target_.guid, true);
    if (!on) {
      if (api::UpdateOutcomeUnknown(on.error())) return failedUpdate(on.error());
      std::string report = FailureText(on.error()) + "\n";
      auto restored = update(doc.GUID, true);
      if (restored) {
        report += text::Format(i18n::T("t_output_receiver_restored"), EntityNameColor(text::Visible(current)));
      } else if (api::UpdateOutcomeUnknown(restored.error())) {
        report += FailureText(restored.error()) + "\n" + readBackText();
      } else if (targetEnabled_) {
        // An earlier switch of this run made the target a receiver; it still is.
        report += text::Format(i18n::T("t_output_receiver_not_restored"), EntityNameColor(text::Visible(current)),
                               FailureText(restored.error()), EntityNameColor(text::Visible(target_.name)));
      } else {
        report += text::Format(i18n::T("t_output_receiver_none"), EntityNameColor(text::Visible(current)),
                               FailureText(restored.error()));
      }
      return failed(report, on.error());
    }
    return announce();
  }

  Status Enable() {
    if (auto on = update(target_.guid, true); !on) return failedUpdate(on.error());
    return announce();
  }

  bool Changed() const { return changed_; }

 private:
  Status update(const std::string& guid, bool value) {
    auto done = api::ConfigurePlatformMetrics(platform_, guid, value);
    if (done) changed_ = true;
    return done;
  }

  // The failure block of an update; when its outcome is unknown, followed by
  // what the platform says now.
  Status failedUpdate(const Error& error) {
    if (!api::UpdateOutcomeUnknown(error)) return failed(FailureText(error), error);
    return failed(FailureText(error) + "\n" + readBackText(), error);
  }

  // One search, as at the start; when that fails too, the user is told that
  // nobody knows, and why.
  std::string readBackText() {
    auto found = readBack_();
    if (!found) return text::Format(i18n::T("t_output_receiver_unknown"), FailureText(found.error()));
    static const ScanResult kEmpty;
    return receiversNowText(receiversIn(found->result ? *found->result : kEmpty));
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
  ReadBack readBack_;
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
  ReceiverSwitch receiver(ui, *commands.platform, *target,
                          [&] { return api::GetAllServiceInstances(*commands.platform, options); });
  return handOver(ui, result, instanceName, receiver, force);
}

}  // namespace monitoring::commands
