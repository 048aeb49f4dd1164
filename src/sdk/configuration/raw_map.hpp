#pragma once
// The key map of a configuration record: every top-level key of the file with
// its value, known to the record or not. Written with keys sorted by byte
// value (nested maps too). Numbers keep the text they were read with, so an
// integer beyond the precision of a double keeps every digit.

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "base/error.hpp"
#include "sdk/configuration/persistor.hpp"

namespace monitoring::sdk::configuration {

class RawMap : public DataInterface {
 public:
  nlohmann::json values = nlohmann::json::object();

  Result<std::string> Marshal() const override;
  // Replaces the map with the document's top-level keys (null leaves it empty).
  Status Unmarshal(std::string_view bytes) override;

  // The map image of a document the record wrote.
  static RawMap FromDocument(const nlohmann::ordered_json& document);
};

// Indented text of a document as the configuration files hold it: two blanks,
// "<", ">", "&" escaped, no trailing newline.
Result<std::string> ConfigText(const nlohmann::ordered_json& document);

}  // namespace monitoring::sdk::configuration
