/*
 * Builds the instance listing's table form and hands its rows to a RowPrinter. InstanceTableForm
 * sets the headers (the three wide ones first when wide), the not-found text and the quiet flag;
 * AddInstanceRows then gives each row its cells in that same column order, so headers and cells
 * must change together.
 */
#include "commands/service_instances/columns.hpp"

#include <string_view>

#include "i18n/i18n.hpp"

namespace monitoring::commands::service_instances {

TableForm InstanceTableForm(bool wide, bool quiet) {
  TableForm form;
  if (wide) form.headers = {i18n::T("t_table_col_id"), i18n::T("t_table_col_guid"), i18n::T("t_table_col_resource_id")};
  for (const char* id : {"t_table_col_name", "Region", "State", "Service Name", "Platform Metrics"}) {
    form.headers.push_back(i18n::T(id));
  }
  form.none = i18n::T("t_output_service_instances_not_found");
  form.quiet = quiet;
  return form;
}

void AddInstanceRows(RowPrinter& printer, const std::vector<models::InstanceRow>& rows, bool wide) {
  for (const auto& row : rows) {
    // Eight slots fit the wide row: three wide columns plus the five plain ones.
    std::string_view cells[8];
    std::size_t count = 0;
    if (wide) {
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
    printer.AddRow(std::span<const std::string_view>(cells, count));
  }
}

}  // namespace monitoring::commands::service_instances
