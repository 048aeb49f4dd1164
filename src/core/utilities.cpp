/*
 * Media-type checks and list membership for the generated clients.
 */
#include "core/utilities.hpp"

#include <algorithm>

#include "text/ascii.hpp"

namespace monitoring::core {
namespace {

// Only the input is lowered, so the types listed must be lower case. A type must match whole or be
// followed by ';': "application/jsonx" and "application/json ;x" both fail. Any newline rejects
// the text.
bool MatchesMediaType(std::string_view mimeType, std::initializer_list<std::string_view> types) {
  const std::string lower = text::ToLowerAscii(mimeType);
  if (lower.find('\n') != std::string::npos) return false;
  for (auto type : types) {
    if (lower.starts_with(type) && (lower.size() == type.size() || lower[type.size()] == ';')) return true;
  }
  return false;
}

}  // namespace

bool IsJSONMimeType(std::string_view mimeType) {
  return MatchesMediaType(mimeType, {"application/json", "application/merge-patch+json"});
}

bool IsJSONPatchMimeType(std::string_view mimeType) {
  return MatchesMediaType(mimeType, {"application/json-patch+json"});
}

// Exact, case-sensitive comparison of whole strings.
bool SliceContains(const std::vector<std::string>& list, std::string_view value) {
  return std::find(list.begin(), list.end(), value) != list.end();
}

}  // namespace monitoring::core
