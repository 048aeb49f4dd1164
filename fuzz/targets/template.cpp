// The template subset on arbitrary templates, executed over a fixed data map
// shaped like the data of the catalogues and the help layouts: parsing and
// execution report failures as values and never throw.

#include <cstdint>

#include <nlohmann/json.hpp>

#include "support/fuzz_support.hpp"
#include "text/template.hpp"

namespace {

const nlohmann::json& Data() {
  static const nlohmann::json data = {
      {"Name", "corvancloud monitoring"},
      {"Usage", "Manage <monitoring> & more"},
      {"Empty", ""},
      {"Zero", 0},
      {"Count", 3},
      {"Ratio", 2.5},
      {"True", true},
      {"False", false},
      {"Null", nullptr},
      {"Command", {{"Name", "alert"}, {"ShortName", "a"}, {"Flags", {"--name", "--region"}}}},
      {"VisibleCommands",
       {{{"Name", "service-instances"}, {"ShortName", ""}, {"Description", "List instances."}},
        {{"Name", "help"}, {"ShortName", "h"}, {"Description", ""}}}},
      {"VisibleFlags", {"--output value  Output format", "--force  Force action."}},
      {"Nested", {{"List", {nlohmann::json::array(), {1, 2}, {{"A", "b"}}}}}},
  };
  return data;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto source = monitoring::fuzz::AsText(data, size);
  monitoring::fuzz::NoThrow("Template::Parse/Execute", [&] {
    auto parsed = monitoring::text::Template::Parse("fuzz", source);
    if (!parsed) return;
    (void)parsed->Execute(Data());
    (void)parsed->Execute(nlohmann::json(Data()));
    (void)parsed->Execute(nlohmann::json("plain text"));
    (void)parsed->Execute(nlohmann::json());
  });
  return 0;
}
