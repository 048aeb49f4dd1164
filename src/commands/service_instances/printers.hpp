#pragma once
// The outputs of service-instances: the instance table (plain or wide) and
// the JSON listing.

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/error.hpp"
#include "models/monitoring_records.hpp"
#include "models/search_page_reader.hpp"
#include "sdk/terminal/ui.hpp"

namespace monitoring::commands::service_instances {

// The instance table, filled page by page (Add copies what it shows of the
// rows, made visible) and printed once: "OK" unless quiet, then the table,
// or the text that no instance was found.
class InstanceTable {
 public:
  InstanceTable(sdk::terminal::UI& ui, bool wide);
  ~InstanceTable();
  InstanceTable(const InstanceTable&) = delete;
  InstanceTable& operator=(const InstanceTable&) = delete;

  void Add(const std::vector<models::InstanceRow>& rows);
  void Print(bool quiet);

 private:
  sdk::terminal::UI& ui_;
  bool wide_;
  std::unique_ptr<sdk::terminal::Table> table_;
  std::size_t rows_ = 0;
  std::string visible_[8];  // texts that had to be made visible, one per column
};

// The found items as the indented JSON array ("[]" for none; keys in
// ascending byte order; "<", ">" and "&" kept as they are), each item written
// as `list` hands it over (api::ListServiceInstanceJSON), at most `limit` of
// them. The text is printed when the listing is complete and held until then
// in a bounded amount of memory, the rest in a temporary file. `list` runs
// the listing with the sink it is given; when it fails, nothing is printed
// and its failure is returned.
using JSONListing = std::function<Status(models::ItemSink& items)>;
Status PrintServiceInstanceJSON(sdk::terminal::UI& ui, const JSONListing& list,
                                std::optional<std::size_t> limit = std::nullopt);

}  // namespace monitoring::commands::service_instances
