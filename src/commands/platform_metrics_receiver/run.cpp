#include "commands/platform_metrics_receiver/run.hpp"

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "api/monitoring_api.hpp"
#include "api/search_items.hpp"
#include "commands/failure_report.hpp"
#include "commands/instance_choice.hpp"
#include "commands/live_progress.hpp"
#include "commands/targeting.hpp"
#include "i18n/i18n.hpp"
#include "sdk/terminal/colors.hpp"
#include "text/go_format.hpp"
#include "text/json_writer.hpp"
#include "text/visible.hpp"

namespace monitoring::commands::platform_metrics_receiver {

using api::ItemDocument;
using api::ItemProperty;
using platformservices::globalsearchv2::ScanResult;
using sdk::terminal::EntityNameColor;
using sdk::terminal::Stream;

namespace {

struct Target {
  std::string guid;
  std::string name;
};

// An instance as the JSON outcome names it.
struct Instance {
  std::string name;
  std::string guid;
  std::string region;
};

// What the run asks besides the target: a preview, a JSON document.
struct RunMode {
  bool force = false;
  bool dryRun = false;
  bool json = false;
};

// What the command did (or, in a preview, would do), for the JSON document:
// the instance that receives the platform metrics afterwards, the one that
// stopped receiving them, and whether anything was changed.
struct Outcome {
  std::optional<Instance> receiver;
  std::optional<Instance> previous;
  bool changed = false;
};

Instance instanceOf(const platformservices::globalsearchv2::ResultItem& item) {
  return {ItemProperty(item, "name"), ItemDocument(item).GUID, ItemProperty(item, "region")};
}

// {"receiver": ..., "previous": ... or null, "changed": ..., "dry_run": ...},
// the members in this order, indented as the listings are; without the
// line break after it, which the UI's Say adds.
std::string outcomeJSON(const Outcome& outcome, bool dryRun) {
  std::string out;
  text::JSONTextWriter writer({.indent = true, .escapeHTML = false, .escapeDELAndC1 = true, .escapeBidi = true});
  writer.KeepMemberOrder();
  writer.WriteTo(out);
  auto instance = [&](const std::optional<Instance>& value) {
    if (!value) {
      writer.Null();
      return;
    }
    writer.BeginObject();
    writer.Key("name");
    writer.String(value->name);
    writer.Key("guid");
    writer.String(value->guid);
    writer.Key("region");
    writer.String(value->region);
    writer.EndObject();
  };
  writer.BeginObject();
  writer.Key("receiver");
  instance(outcome.receiver);
  writer.Key("previous");
  instance(outcome.previous);
  writer.Key("changed");
  writer.Bool(outcome.changed);
  writer.Key("dry_run");
  writer.Bool(dryRun);
  writer.EndObject();
  return out;
}

// A name in a failure report, which goes to standard error.
std::string reportedName(const std::string& name) { return EntityNameColor(text::Visible(name), Stream::Err); }

// An instance read again, and whether the resource controller says it
// receives the platform metrics now.
struct ReadInstance {
  Instance instance;
  bool receiver = false;
};

std::vector<std::string> receiverGUIDs(const std::vector<ReadInstance>& now) {
  std::vector<std::string> guids;
  for (const auto& read : now) {
    if (read.receiver) guids.push_back(read.instance.guid);
  }
  return guids;
}

// What the instances read again say: which of them receive the metrics now.
std::string receiversNowText(const std::vector<ReadInstance>& now) {
  std::vector<const std::string*> names;
  for (const auto& read : now) {
    if (read.receiver) names.push_back(&read.instance.name);
  }
  if (names.empty()) return i18n::T("t_output_receiver_now_none");
  if (names.size() == 1) return text::Format(i18n::T("t_output_receiver_now_one"), reportedName(*names.front()));
  // Each catalogue names its language's list separator (", ", "、").
  std::string separator = i18n::T("t_list_separator");
  if (separator == "t_list_separator") separator = ", ";
  std::string list;
  for (const auto* name : names) {
    if (!list.empty()) list += separator;
    list += reportedName(*name);
  }
  return text::Format(i18n::T("t_output_receiver_now_several"), list);
}

class ReceiverSwitch {
 public:
  // `result` is the search the run started from, `target` the one of its
  // items that is to receive the platform metrics; `texts`: false when the
  // outcome is printed as JSON instead.
  ReceiverSwitch(sdk::terminal::UI& ui, api::Platform& platform, const ScanResult& result,
                 const InstanceCandidate& target, bool texts)
      : ui_(ui),
        platform_(platform),
        result_(result),
        targetItem_(*target.item),
        target_{target.doc.GUID, target.doc.Name},
        texts_(texts) {}

  // Takes the role from `current` and gives it to the target, in that order.
  // When the second update is refused after the first succeeded, the account
  // would be left without a receiver: the old one is put back once, and the
  // user is told which instance receives the platform metrics now. An update
  // whose outcome is unknown (see UpdateOutcomeUnknown) is never answered
  // with another update on a guess: that could leave two receivers or none.
  // The instances are read again instead, and the report says what is true.
  Status Switch(const models::JSONDoc& doc, const std::string& current) {
    if (auto off = update(doc.GUID, false); !off) return failedUpdate(off.error(), doc.GUID, false);
    auto on = update(target_.guid, true);
    if (!on) {
      if (api::UpdateOutcomeUnknown(on.error())) return failedUpdate(on.error(), target_.guid, true);
      return failed(restore(doc.GUID, current, on.error()), on.error());
    }
    return announce(Instance{current, doc.GUID, ""});
  }

  Status Enable() {
    if (auto on = update(target_.guid, true); !on) return failedUpdate(on.error(), target_.guid, true);
    return announce();
  }

  bool Changed() const { return changed_; }

 private:
  Status update(const std::string& guid, bool value) {
    auto done = [&] {
      // The JSON outcome is for machines: no live line beside it.
      WaitingSpinner waiting(ShowsLiveProgress(false, texts_ ? "" : "json", platform_.Settings().Progress),
                             i18n::T("t_progress_waiting_resource_controller"));
      return api::ConfigurePlatformMetrics(platform_, guid, value);
    }();
    if (done) changed_ = true;
    return done;
  }

  // The failure block of an update that set `guid` to `value`; when its
  // outcome is unknown, followed by what the platform holds now.
  Status failedUpdate(const Error& error, const std::string& guid, bool value) {
    if (!api::UpdateOutcomeUnknown(error)) return failed(FailureText(error), error);
    return failed(unknownReport(error, guid, value), error);
  }

  // An update whose outcome is unknown: what the platform holds now and,
  // unless that shows the update made, that the platform may still make it
  // (an answer that timed out says nothing of the work behind it). When the
  // instances cannot be read either, the user is told that nobody knows, and
  // why.
  std::string unknownReport(const Error& error, const std::string& guid, bool value) {
    std::string report = FailureText(error) + "\n";
    auto now = readBack();
    if (!now) return report + text::Format(i18n::T("t_output_receiver_unknown"), FailureText(now.error()));
    report += receiversNowText(*now);
    const auto updated = std::find_if(now->begin(), now->end(),
                                      [&](const ReadInstance& read) { return read.instance.guid == guid; });
    if (updated == now->end() || updated->receiver != value) report += "\n" + i18n::T("t_output_update_may_still_apply");
    return report;
  }

  // The target refused the role (`refusal`) after `guid`, `current`, gave it
  // up: the role is put back once, and the instances are read again, so that
  // the report names every instance that receives the platform metrics now.
  // While what they hold is what the answers imply, the report says it as
  // the answers do.
  std::string restore(const std::string& guid, const std::string& current, const Error& refusal) {
    std::string report = FailureText(refusal) + "\n";
    auto restored = update(guid, true);
    if (!restored && api::UpdateOutcomeUnknown(restored.error())) {
      return report + unknownReport(restored.error(), guid, true);
    }
    std::string implied;
    std::vector<std::string> receivers;
    if (restored) {
      implied = text::Format(i18n::T("t_output_receiver_restored"), reportedName(current));
      receivers = {guid};
    } else if (targetEnabled_) {
      // An earlier switch of this run made the target a receiver; it still is.
      implied = text::Format(i18n::T("t_output_receiver_not_restored"), reportedName(current),
                             FailureText(restored.error()), reportedName(target_.name));
      receivers = {target_.guid};
    } else {
      implied = text::Format(i18n::T("t_output_receiver_none"), reportedName(current), FailureText(restored.error()));
    }
    auto now = readBack();
    // Instances that cannot be read again leave the answers as all there is to go by.
    if (!now || receiverGUIDs(*now) == receivers) return report + implied;
    if (!restored) report += FailureText(restored.error()) + "\n";
    return report + receiversNowText(*now);
  }

  // Every instance whose role the run may have changed or that had it (the
  // target and each receiver the search found), in the search's order, read
  // one by one through the resource controller: the search index may not
  // show an update yet.
  Result<std::vector<ReadInstance>> readBack() {
    WaitingSpinner waiting(ShowsLiveProgress(false, texts_ ? "" : "json", platform_.Settings().Progress),
                           i18n::T("t_progress_waiting_resource_controller"));
    std::vector<ReadInstance> now;
    for (const auto& item : result_.Items) {
      if (&item != &targetItem_ && !ItemDocument(item).Parameters.DefaultReceiver) continue;
      Instance instance = instanceOf(item);
      auto state = api::ReadReceiverState(platform_, instance.guid);
      if (!state) return Fail(state.error());
      if (!state->name.empty()) instance.name = std::move(state->name);
      now.push_back({std::move(instance), state->receiver});
    }
    return now;
  }

  // "OK", the instance that receives the platform metrics now and, after a
  // switch, the one that stopped: a forced switch asks nothing, so this is
  // where the user learns which instance lost the role. That one is named
  // with its GUID: the name alone may stand for several instances.
  Status announce(const std::optional<Instance>& stopped = std::nullopt) {
    targetEnabled_ = true;
    if (!texts_) return {};
    ui_.Ok();
    ui_.Say(i18n::T("t_output_platform_metrics_enabled"), EntityNameColor(text::Visible(target_.name)));
    if (stopped) {
      ui_.Say(i18n::T("t_output_platform_metrics_stopped"), EntityNameColor(text::Visible(stopped->name)),
              text::Visible(stopped->guid));
    }
    return {};
  }

  Status failed(const std::string& text, const Error& error) { return ReportFailure(ui_, text, error); }

  sdk::terminal::UI& ui_;
  api::Platform& platform_;
  const ScanResult& result_;
  const platformservices::globalsearchv2::ResultItem& targetItem_;
  Target target_;
  bool texts_;
  bool changed_ = false;
  bool targetEnabled_ = false;
};

// The confirmation could not be read (no terminal, input at its end): the
// reason, and how to confirm without a question.
Status reportUnanswered(sdk::terminal::UI& ui, const Error& error) {
  return ReportFailure(ui,
                       FailureText(error) + "\n" +
                           text::Format(i18n::T("t_output_confirm_with_force"),
                                        sdk::terminal::CommandColor("--force", Stream::Err)),
                       error);
}

// Takes the role from every current receiver but the target. One answer
// serves the whole run and is the default of the next question. A preview
// asks nothing and changes nothing: it says what a run would do.
Status handOver(sdk::terminal::UI& ui, const ScanResult& result, const InstanceCandidate& target,
                ReceiverSwitch& receiver, const RunMode& mode, Outcome& outcome) {
  const bool texts = !mode.json;
  bool receiverSeen = false;
  bool targetReceives = false;
  bool declined = false;
  bool answer = false;
  std::vector<Instance> wouldStop;
  for (const auto& item : result.Items) {
    const models::JSONDoc doc = ItemDocument(item);
    if (!doc.Parameters.DefaultReceiver) continue;
    receiverSeen = true;
    const std::string current = ItemProperty(item, "name");
    // Another instance of the same name is another receiver.
    if (&item == target.item) {
      targetReceives = true;
      if (texts) {
        ui.Ok();
        ui.Say(i18n::T("t_output_platform_metrics_set"), EntityNameColor(text::Visible(current)));
      }
      continue;
    }
    if (mode.dryRun) {
      if (!outcome.previous) outcome.previous = instanceOf(item);
      wouldStop.push_back(instanceOf(item));
      continue;
    }
    if (!mode.force) {
      // Standard output carries the JSON document and nothing else: the
      // question then goes to standard error, in that stream's colours.
      const Stream asked = mode.json ? Stream::Err : Stream::Out;
      // The name is the platform's text: the question shows it, the terminal never obeys it.
      auto prompt = ui.Prompt(
          text::Format(i18n::T("t_output_prompt_message"), EntityNameColor(text::Visible(current), asked)), {});
      if (mode.json) {
        prompt.Writer = &ui.ErrWriter();
        prompt.WriterStream = Stream::Err;
      }
      if (auto asked = prompt.Resolve(&answer); !asked) return reportUnanswered(ui, asked.error());
      if (!answer) {
        declined = true;
        if (!outcome.receiver) outcome.receiver = instanceOf(item);
        continue;
      }
    }
    if (auto switched = receiver.Switch(doc, current); !switched) return switched;
    if (!outcome.previous) outcome.previous = instanceOf(item);
  }
  if (mode.dryRun) {
    if (texts) {
      // With the GUID: the name alone may stand for several instances.
      if (!targetReceives) {
        ui.Say(i18n::T("t_output_dry_run_receiver"), EntityNameColor(text::Visible(target.name)),
               text::Visible(target.doc.GUID));
      }
      for (const auto& stopping : wouldStop) {
        ui.Say(i18n::T("t_output_dry_run_previous"), EntityNameColor(text::Visible(stopping.name)),
               text::Visible(stopping.guid));
      }
      ui.Say(i18n::T("t_output_dry_run_nothing"));
    }
    return {};
  }
  if (!receiverSeen) {
    if (auto enabled = receiver.Enable(); !enabled) return enabled;
  }
  outcome.changed = receiver.Changed();
  // A "no" is a fine answer, but the user should not have to guess what it did.
  if (texts && declined && !receiver.Changed()) ui.Say(i18n::T("t_output_nothing_changed"));
  return {};
}

}  // namespace

Status Run(const Options& options, Deps& deps) {
  auto& ui = deps.ui;
  auto& platform = deps.platform;
  const std::string region = GetTargetRegion(deps.session, /*allRegions=*/false, options.region);
  const RunMode mode{.force = options.force, .dryRun = options.dryRun, .json = options.output == "json"};
  const ProgressShown progress = ShowsLiveProgress(false, options.output, platform.Settings().Progress);

  // Every group: an instance is the receiver of the whole account.
  const models::ListingOptions listing{.Type = "SIPlatform", .ServiceName = "all", .Region = region, .ResourceGroupID = {}};
  auto found = [&] {
    WaitingSpinner waiting(progress, i18n::T("t_progress_waiting_search"));
    return api::GetAllServiceInstances(platform, listing);
  }();
  if (!found) return ReportListingFailure(ui, found.error());
  static const ScanResult kEmpty;
  const ScanResult& result = found->result ? *found->result : kEmpty;

  auto chosen = ChooseInstance(ui, deps.session, platform, result, options.name, region, progress);
  if (!chosen) return Fail(chosen.error());
  ReceiverSwitch receiver(ui, platform, result, *chosen, !mode.json);
  Outcome outcome;
  if (auto done = handOver(ui, result, *chosen, receiver, mode, outcome); !done) return done;
  if (!mode.json) return {};
  // Unless a "no" left another instance with the role, the target has it.
  if (!outcome.receiver || outcome.changed) outcome.receiver = instanceOf(*chosen->item);
  // The outcome is a text shown to the user like the messages it stands for:
  // written by the UI, through the same filter.
  ui.Say(outcomeJSON(outcome, mode.dryRun));
  return {};
}

}  // namespace monitoring::commands::platform_metrics_receiver
