#pragma once
// The columns of the instance listing's table and tab-separated forms: the
// headers, and each row's cells in their order. The wide columns (ID, GUID,
// Resource ID, then the plain table's) are also the tab-separated lines'.

#include <vector>

#include "commands/list_printer.hpp"
#include "models/monitoring_records.hpp"

namespace monitoring::commands::service_instances {

// The table form: its headers in the plugin catalogue's texts, and the
// text that no instance was found.
TableForm InstanceTableForm(bool wide, bool quiet);

// Hands each row's cells to `printer`, one call per row.
void AddInstanceRows(RowPrinter& printer, const std::vector<models::InstanceRow>& rows, bool wide);

}  // namespace monitoring::commands::service_instances
