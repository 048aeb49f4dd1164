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
// HOMEDRIVE + HOMEPATH, else USERPROFILE, as a Windows console sees the home
// directory; else HOME, so that the lookup also works where the first two are
// never set.
std::string UserHomeDir();

}  // namespace monitoring::core
