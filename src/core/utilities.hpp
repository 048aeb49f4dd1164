#pragma once
// Small helpers the generated clients share.

#include <string>
#include <string_view>
#include <vector>

namespace monitoring::core {

// "application/json" or "application/merge-patch+json", any letter case,
// optionally followed by ";" and parameters.
bool IsJSONMimeType(std::string_view mimeType);
// "application/json-patch+json", likewise.
bool IsJSONPatchMimeType(std::string_view mimeType);
bool SliceContains(const std::vector<std::string>& list, std::string_view value);

}  // namespace monitoring::core
