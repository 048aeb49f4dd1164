/*
 * Implements the instance table and the JSON listing's printing. An InstanceTable is built once,
 * takes Add for each page and prints once. PrintServiceInstanceJSON lets the listing fill a
 * JSONListingText and prints that text only after the listing succeeds.
 */
#include "commands/service_instances/printers.hpp"

#include "commands/service_instances/json_listing_text.hpp"
#include "i18n/i18n.hpp"
#include "sdk/terminal/colors.hpp"
#include "text/visible.hpp"

namespace monitoring::commands::service_instances {

using sdk::terminal::PromptColor;

InstanceTable::InstanceTable(sdk::terminal::UI& ui, bool wide) : ui_(ui), wide_(wide) {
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
    // At most eight cells: three wide columns, then five plain ones.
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
      // The cell then views visible_[c], which holds the converted text until AddRow below; the
      // next row reuses that slot.
      if (text::NeedsVisible(cells[c])) cells[c] = visible_[c] = text::Visible(cells[c]);
    }
    table_->AddRow(std::span<const std::string_view>(cells, count));
  }
  // Counted so that Print can show the not-found text when no page brought a row.
  rows_ += rows.size();
}

void InstanceTable::Print(bool quiet) {
  if (!quiet) ui_.Ok();
  // "OK" has already been printed unless quiet; the not-found text replaces the table.
  if (rows_ == 0) {
    ui_.Say("%s", PromptColor(i18n::T("t_output_service_instances_not_found")));
    return;
  }
  table_->Print();
}

Status PrintServiceInstanceJSON(sdk::terminal::UI& ui, const JSONListing& list, std::optional<std::size_t> limit) {
  JSONListingText text(limit);
  // A failed listing returns before Print, so no partial JSON reaches the writer.
  if (auto listed = list(text); !listed) return listed;
  return text.Print(ui.Writer());
}

}  // namespace monitoring::commands::service_instances
