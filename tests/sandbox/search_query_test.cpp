/*
 * Checks SearchQuery parsing and matching against one fixed item. Terms must match top-level
 * fields, dotted paths into nested objects and any element of a list, and malformed text must be
 * refused with a common message prefix. Each case parses first and only then matches, so a parse
 * failure stops that case with the parser's message.
 */
#include "server/search_query.hpp"

#include <gtest/gtest.h>

namespace monitoring::sandbox {
namespace {

// The name holds &, <, > and spaces so quoted name terms are checked for exact comparison; doc
// nests a group id and a boolean for dotted-path and non-string terms.
const nlohmann::json kItem = {
    {"crn", "crn:v1:x"},
    {"name", "staging & qa <eu>"},
    {"region", "us-south"},
    {"service_name", "ostrex-monitor"},
    {"tags", {"env:prod", "team:a"}},
    {"doc", {{"resource_group_id", "rg1"}, {"parameters", {{"default_receiver", true}}}}},
};

// A blank after the colon is skipped, so region: us-south matches; but region: followed by two
// blanks and AND is an empty value rather than taking AND as its value, and an empty value matches
// nothing, as the group-id case also shows.
TEST(SearchQueryTest, MatchesTheTermsThePluginSends) {
  struct Case {
    const char* name;
    const char* query;
    bool matches;
  } cases[] = {
      {"listing with wildcards", "service_name:ostrex-monitor AND region:* AND doc.resource_group_id:*", true},
      {"listing of another group", "service_name:ostrex-monitor AND region:us-south AND doc.resource_group_id:rg2",
       false},
      {"by name, blank after colon", "(service_name:ostrex-monitor AND region: us-south AND name:\"staging & qa <eu>\")",
       true},
      {"by name is exact", "name:\"staging & qa\"", false},
      {"empty group id never matches", "doc.resource_group_id:", false},
      {"wildcard needs the field", "doc.missing:*", false},
      {"nested boolean", "doc.parameters.default_receiver:true", true},
      {"any element of a list", "tags:team:a", true},
      {"or", "region:eu-de OR region:us-south", true},
      {"not", "NOT region:us-south", false},
      {"and binds tighter than or", "region:eu-de AND name:x OR service_name:ostrex-monitor", true},
      {"blank query matches all", "  ", true},
      {"by name with no region: the region term is empty, not \"AND\"",
       "(service_name:ostrex-monitor AND region:  AND name:\"staging & qa <eu>\")", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto query = SearchQuery::Parse(c.query);
    ASSERT_TRUE(query.has_value()) << query.error().message;
    EXPECT_EQ(query->Matches(kItem), c.matches);
  }
}

TEST(SearchQueryTest, RefusesMalformedQueries) {
  // Each text breaks one rule: a field without a colon, an unclosed parenthesis or quote, a
  // trailing operator, an empty field name, and an unmatched closing parenthesis.
  for (const char* text : {"region", "(region:us-south", "name:\"open", "region:us-south AND ", ":value",
                           "region:us-south)"}) {
    SCOPED_TRACE(text);
    auto query = SearchQuery::Parse(text);
    ASSERT_FALSE(query.has_value());
    EXPECT_TRUE(query.error().message.starts_with("Query is not valid")) << query.error().message;
  }
}

}  // namespace
}  // namespace monitoring::sandbox
