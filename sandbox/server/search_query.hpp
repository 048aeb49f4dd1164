#pragma once
// The query language of the global search stand-in: terms field:value joined
// by AND / OR, NOT, parentheses, quoted phrases, "*" as a whole value meaning
// "the field is present", and dotted paths into the document ("doc.region_id").
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/error.hpp"

namespace monitoring::sandbox {

class SearchQuery {
 public:
  struct Node;
  // An empty or blank query matches everything.
  static Result<SearchQuery> Parse(const std::string& text);
  bool Matches(const nlohmann::json& item) const;

 private:
  std::shared_ptr<const Node> root_;
};

// Looks up a dotted path; null when any step is missing.
const nlohmann::json* FindPath(const nlohmann::json& doc, const std::string& path);

}  // namespace monitoring::sandbox
