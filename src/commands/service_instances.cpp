#include "commands/service_instances.hpp"

#include "api/monitoring_api.hpp"
#include "base/memory_advice.hpp"
#include "commands/failure_report.hpp"
#include "commands/flags.hpp"
#include "commands/live_progress.hpp"
#include "commands/spill_text.hpp"
#include "commands/targeting.hpp"
#include "commands/usage.hpp"
#include "i18n/i18n.hpp"
#include "sdk/terminal/colors.hpp"
#include "text/go_format.hpp"
#include "text/json_writer.hpp"
#include "text/visible.hpp"

namespace monitoring::commands {

using sdk::terminal::EntityNameColor;
using sdk::terminal::PromptColor;

namespace {

// "all" in the progress line is a scope, not a region or group name: the
// reader sees the word of the locale's own sentence (English stays "all").
std::string scopeText(const std::string& target) {
  return target == "all" ? i18n::T("t_output_scope_all") : target;
}

// What the command line asks the listing for.
struct ListingRequest {
  std::string output;  // "", "json" or "wide", checked and lower-cased by the flag
  bool quiet = false;
  std::string format;  // output, or "quiet" for a quiet table
  std::string region;
  std::string group;
  std::optional<std::size_t> limit;  // --limit
};

ListingRequest readListingRequest(sdk::plugin::PluginContext& context, const sdk::cli::Context& ctx) {
  ListingRequest request;
  request.output = ctx.String("output");
  // Quiet drops the progress line and "OK", nothing else: with --output json
  // the JSON is still printed.
  request.quiet = ctx.Bool("quiet");
  request.format = request.quiet && request.output != "json" ? std::string(quiet) : request.output;
  request.region = GetTargetRegion(context, ctx);
  request.group = GetTargetResourceGroup(context, ctx);
  request.limit = LimitOf(ctx);
  return request;
}

// Each page is decoded as it arrives into only what the output needs.
// The JSON listing's text is kept until the listing is complete (a failure
// on a later page prints nothing), in memory up to a bound and beyond it in
// a temporary file (SpillText): a listing of any size holds a few pages at a
// time. The items are the elements of an indented array, its brackets
// written around them.
class JSONListingText final : public models::ItemSink {
 public:
  explicit JSONListingText(std::optional<std::size_t> limit) : limit_(limit) {}

  void BeginPage(std::size_t bytes) override {
    // The pages before are final.
    text_.Settle();
    std::string& tail = text_.Tail();
    pageStart_ = tail.size();
    itemsBeforePage_ = items_;
    // The indented text is a little longer than the compact page: room for
    // it at once, made ready in one call, saves copying the text as it grows
    // and taking its memory a fault at a time.
    tail.reserve(tail.size() + bytes + bytes / 2);
    PrepareLargeBuffer(tail);
    writer_.WriteTo(tail);
  }

  text::JSONValueSink& Item() override {
    // Past the limit (a service that sent more than was asked for), items
    // go nowhere.
    if (limit_ && items_ >= *limit_) return ignored_;
    if (!begun_) {
      begun_ = true;
      BeginPage(0);
    }
    std::string& tail = text_.Tail();
    if (items_++ > 0) tail += ',';
    tail += "\n  ";
    return writer_;
  }

  void DiscardPage() override {
    text_.Truncate(pageStart_);
    items_ = itemsBeforePage_;
    writer_.Reset();
  }

  // What Say writes for the whole text, piece by piece.
  Status Print(std::ostream& out) {
    if (items_ == 0) {
      out << "[]\n";
    } else {
      out << '[';
      if (auto written = text_.WriteTo(out); !written) return written;
      out << "\n]\n";
    }
    out.flush();
    return {};
  }

 private:
  // Takes a value and keeps nothing of it.
  struct Ignored final : text::JSONValueSink {
    void BeginObject() override {}
    void Key(std::string_view) override {}
    bool EndObject() override { return true; }
    void BeginArray() override {}
    void EndArray() override {}
    void String(std::string_view) override {}
    void Number(double) override {}
    void NumberText(std::string_view) override {}
    void Bool(bool) override {}
    void Null() override {}
  };

  std::optional<std::size_t> limit_;
  SpillText text_;
  // "<", ">" and "&" are written as they are: this output is for people and
  // scripts, not for embedding in HTML. DEL, the C1 controls and the
  // bidirectional controls are escapes: no raw CSI or OSC reaches a terminal
  // through it, and nothing reorders what it shows.
  text::JSONTextWriter writer_{{.indent = true, .escapeHTML = false, .escapeDELAndC1 = true, .escapeBidi = true},
                               /*depth=*/1};
  Ignored ignored_;
  bool begun_ = false;
  std::size_t pageStart_ = 0;
  std::size_t items_ = 0;
  std::size_t itemsBeforePage_ = 0;
};

Status printJSONListing(sdk::terminal::UI& ui, api::Platform& platform, const models::ListingOptions& options,
                        const ListingRequest& request) {
  auto printed = PrintServiceInstanceJSON(
      ui,
      [&](models::ItemSink& items) {
        return api::ListServiceInstanceJSON(platform, options, items, {.limit = request.limit});
      },
      request.limit);
  if (!printed) return ReportListingFailure(ui, printed.error());
  return {};
}

// One line per instance with the wide table's columns, one tab between
// them, nothing else: the form for cut, awk and while-read loops. A value is
// written as the table shows it, made visible with its backslashes doubled
// (text::AppendTSVField), so a tab or line break inside it can never add a
// column or a line, and every escape reads back as what it stands for. Each
// page's lines go out as the page arrives: a reader sees the first instances
// while the rest are still coming, and a failure later on leaves the lines
// already written, then "FAILED".
Status printTSVListing(sdk::terminal::UI& ui, api::Platform& platform, const models::ListingOptions& options,
                       const ListingRequest& request) {
  std::ostream& out = ui.Writer();
  std::string lines;
  auto writePage = [&](std::vector<models::InstanceRow>& rows) {
    lines.clear();
    for (auto& row : rows) {
      for (const std::string* cell : {&row.ID, &row.GUID, &row.ResourceID, &row.Name, &row.Region, &row.State,
                                      &row.ServiceName}) {
        text::AppendTSVField(lines, *cell);
        lines += '\t';
      }
      // The fixed English word, as in the table.
      lines += row.DefaultReceiver ? "Enabled\n" : "\n";
    }
    out.write(lines.data(), static_cast<std::streamsize>(lines.size()));
    out.flush();
  };
  auto listed = api::ListServiceInstanceRows(platform, options, /*wide=*/true,
                                             {.limit = request.limit, .rowsOfPage = writePage});
  if (!listed) return ReportListingFailure(ui, listed.error());
  return {};
}

Status printTableListing(sdk::terminal::UI& ui, api::Platform& platform, const models::ListingOptions& options,
                         const ListingRequest& request) {
  // Each page's rows go into the table as the page arrives, so that the
  // rows of only one page are ever held beside it; nothing is printed until
  // every page has come.
  InstanceTable table(ui, request.output);
  Result<std::vector<models::InstanceRow>> rows;
  {
    // The count of what the pages brought so far, gone before anything is printed.
    ListingProgress progress(ShowsLiveProgress(request.quiet, request.output, platform.Settings().Progress));
    rows = api::ListServiceInstanceRows(platform, options, request.output == wide(),
                                        {.limit = request.limit,
                                         .found = [&](std::size_t found) { progress.Found(found); },
                                         .rowsOfPage = [&](std::vector<models::InstanceRow>& page) { table.Add(page); }});
  }
  if (!rows) return ReportListingFailure(ui, rows.error());
  table.Print(request.quiet);
  return {};
}

}  // namespace

const std::vector<sdk::cli::Flag>& ListServiceInstancesFlags() {
  using i18n::T;
  using sdk::cli::BoolFlag;
  using sdk::cli::StringFlag;
  static const std::vector<sdk::cli::Flag> flags{
      RegionFlag(),
      BoolFlag("all-regions", T("Use to list instances from across all regions.")),
      StringFlag(Names().ResourceGroupFlagName, T("t_flag_resource_group")),
      BoolFlag(Names().AllResourceGroupsFlagName, T("t_flag_all_resource_groups")),
      BoolFlag(Names().QuietFlagName, T("t_flag_quiet")),
      OutputFlag(),
      LimitFlag(),
  };
  return flags;
}

sdk::cli::Command MonitoringCommands::GetServiceInstancesMetadata() const {
  const auto& u = Usages();
  sdk::cli::Command command;
  command.Name = "service-instances";
  command.Category = std::string(PluginNameSpace);
  command.Description = i18n::T("t_service_instances_command_description");
  command.Usage = CommandPrefix() + u.ServiceInstancesCommandUsage + u.RegionUsage + u.AllRegionsUsage +
                  u.ResourceGroupUsage + u.AllResourceGroupsUsage + u.QuietUsage + u.OutputUsage + u.LimitUsage;
  command.Flags = ListServiceInstancesFlags();
  // A scope cannot be one region (or group) and every one at once: asked
  // for both, the command refuses instead of silently taking one of them.
  command.CheckFlags = [](const sdk::cli::Context& ctx) -> Status {
    if (auto regions = CheckExclusive("--all-regions", ctx.Bool("all-regions"), "--region", ctx.IsSet("region"));
        !regions) {
      return regions;
    }
    return CheckExclusive("-g", ctx.IsSet("g"), "--all-resource-groups", ctx.Bool("all-resource-groups"));
  };
  const std::string self = CommandPrefix() + " service-instances";
  command.Examples = {
      {i18n::T("t_example_service_instances_targeted"), self},
      {i18n::T("t_example_service_instances_everywhere"), self + " --all-regions --all-resource-groups -o wide"},
      {i18n::T("t_example_service_instances_json"), self + " --region eu-de -g Default -o json --limit 100"},
  };
  Bind(command, *this, &ServiceInstancesAction);
  return command;
}

InstanceTable::InstanceTable(sdk::terminal::UI& ui, const std::string& format)
    : ui_(ui), format_(format), wide_(format == wide()) {
  std::vector<std::string> headers;
  if (wide_) headers = {i18n::T("t_table_col_id"), i18n::T("t_table_col_guid"), i18n::T("t_table_col_resource_id")};
  for (const char* id : {"t_table_col_name", "Region", "State", "Service Name", "Platform Metrics"}) {
    headers.push_back(i18n::T(id));
  }
  table_ = ui.Table(std::move(headers));
}

InstanceTable::~InstanceTable() = default;

void InstanceTable::Add(const std::vector<models::InstanceRow>& rows) {
  for (const auto& row : rows) {
    std::string_view cells[8];
    std::size_t count = 0;
    if (wide_) {
      cells[count++] = row.ID;
      cells[count++] = row.GUID;
      cells[count++] = row.ResourceID;
    }
    cells[count++] = row.Name;
    cells[count++] = row.Region;
    cells[count++] = row.State;
    cells[count++] = row.ServiceName;
    // The fixed English word, whatever the locale: scripts read this column.
    cells[count++] = row.DefaultReceiver ? "Enabled" : "";
    // Every cell is the platform's text: shown, never obeyed by the terminal.
    // Nearly all need no change and go to the table as they are.
    for (std::size_t c = 0; c < count; ++c) {
      if (text::NeedsVisible(cells[c])) cells[c] = visible_[c] = text::Visible(cells[c]);
    }
    table_->AddRow(std::span<const std::string_view>(cells, count));
  }
  rows_ += rows.size();
}

void InstanceTable::Print(bool quiet) {
  if (format_ != commands::quiet && !quiet) ui_.Ok();
  if (rows_ == 0) {
    ui_.Say("%s", PromptColor(i18n::T("t_output_service_instances_not_found")));
    return;
  }
  table_->Print();
}

void PrintServiceInstanceTable(sdk::terminal::UI& ui, std::vector<models::InstanceRow> rows, const std::string& format,
                               bool quiet) {
  InstanceTable table(ui, format);
  table.Add(rows);
  // The rows now live in the table only.
  std::vector<models::InstanceRow>().swap(rows);
  table.Print(quiet);
}

Status PrintServiceInstanceJSON(sdk::terminal::UI& ui, const JSONListing& list, std::optional<std::size_t> limit) {
  JSONListingText text(limit);
  if (auto listed = list(text); !listed) return listed;
  return text.Print(ui.Writer());
}

Status ServiceInstancesAction(const MonitoringCommands& commands, sdk::cli::Context& ctx) {
  auto& ui = *commands.ui;
  auto& context = *commands.qv;
  auto& platform = *commands.platform;
  const ListingRequest request = readListingRequest(context, ctx);
  // The group's identifier is looked up before the progress line, its
  // failure reported after it.
  auto groupID = [&] {
    WaitingSpinner waiting(ShowsLiveProgress(request.quiet, request.output, platform.Settings().Progress),
                           i18n::T("t_progress_waiting_resource_groups"));
    return GetTargetResourceGroupID(context, platform, ctx);
  }();
  if (!request.quiet && request.output != "json" && request.output != "tsv") {
    ui.Say(i18n::T("Listing service instances for %s region and for %s resource group(s)..."),
           EntityNameColor(text::Visible(scopeText(request.region))),
           EntityNameColor(text::Visible(scopeText(request.group))));
  }
  if (!groupID) {
    if (const auto* unknown = AsResourceGroupNotFound(groupID.error())) {
      // The name is what the user typed or the host targets: shown, never obeyed.
      ui.Failed(i18n::T("t_resource_group_not_found"),
                EntityNameColor(text::Visible(unknown->name), sdk::terminal::Stream::Err));
      return Fail(groupID.error());
    }
    return ReportListingFailure(ui, groupID.error());
  }
  const models::ListingOptions options{.Type = "SI",
                                       .ServiceName = "all",
                                       .InstanceName = "",
                                       .Region = request.region,
                                       .ResourceGroupID = *groupID,
                                       .Output = request.format};
  if (request.output == "json") return printJSONListing(ui, platform, options, request);
  if (request.output == "tsv") return printTSVListing(ui, platform, options, request);
  return printTableListing(ui, platform, options, request);
}

}  // namespace monitoring::commands
