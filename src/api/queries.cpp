/*
 * Builds global search query text for listings and lookups by name, and checks region names and
 * resource group IDs against one character set. The validators accept only letters, digits, "-"
 * and "_". The two error builders quote the refused value and mark the error as a validation
 * failure.
 */
#include "api/queries.hpp"

#include <vector>

#include "text/go_format.hpp"
#include "text/url_escape.hpp"

namespace monitoring::api {

// "all" for the service or region and "*" for the group become wildcard terms; any other value is
// appended without escaping.
std::string BuildListingQuery(const models::ListingOptions& options) {
  const std::string service = options.ServiceName == "all" ? std::string("service_name:ostrex-monitor")
                                                           : "service_name:" + options.ServiceName;
  const std::string region = options.Region == "all" ? std::string("region:*") : "region:" + options.Region;
  const std::string group = options.ResourceGroupID == "*" ? std::string("doc.resource_group_id:*")
                                                           : "doc.resource_group_id:" + options.ResourceGroupID;
  std::vector<std::string> terms;
  // Only "SI" and "SIPlatform" add terms; any other type leaves the list empty, so the loop
  // returns "".
  if (options.Type == "SI") {
    terms = {service, region, group};
  } else if (options.Type == "SIPlatform") {
    terms = {service, region};
  }
  std::string query;
  // With type "SI", region "eu" and group "*", the terms are joined as service AND "region:eu" AND
  // "doc.resource_group_id:*".
  for (const auto& term : terms) {
    if (!query.empty()) query += " AND ";
    query += term;
  }
  return query;
}

std::string BuildByNameQuery(std::string_view name, std::string_view region) {
  std::string quoted;
  quoted.reserve(name.size() + 2);
  // Each backslash or quote gets a backslash before it: a"b becomes a\"b, which keeps the name
  // inside one phrase.
  for (char c : name) {
    if (c == '\\' || c == '"') quoted += '\\';
    quoted += c;
  }
  // "all" is every region, as in the listing's query.
  std::string query = "(service_name:ostrex-monitor AND ";
  if (region == "all") {
    query += "region:*";
  } else {
    query += "region: ";
    query += region;
  }
  // A name that is not ID-shaped is matched only on the name; an ID-shaped one is also matched on
  // the GUID and the CRN with the same quoted text.
  if (!LooksLikeInstanceID(name)) {
    query += " AND name:\"";
    query += quoted;
    query += "\")";
    return query;
  }
  query += " AND (name:\"" + quoted + "\" OR doc.guid:\"" + quoted + "\" OR crn:\"" + quoted + "\"))";
  return query;
}

bool LooksLikeInstanceID(std::string_view text) {
  // Any text starting with "crn:" counts, whatever follows.
  if (text.starts_with("crn:")) return true;
  if (text.size() != 36) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Positions 8, 13, 18 and 23 must be dashes and every other position a hex digit, which is the
    // 8-4-4-4-12 shape.
    const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
    if (dash != (text[i] == '-')) return false;
    if (!dash && text::HexDigitValue(text[i]) < 0) return false;
  }
  return true;
}

bool IsValidRegionName(std::string_view region) {
  // The empty text passes because the loop never runs; bytes above 127 fail every range.
  for (unsigned char c : region) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
    if (!ok) return false;
  }
  return true;
}

bool IsValidResourceGroupID(std::string_view id) { return IsValidRegionName(id); }

Error InvalidResourceGroupIDError(std::string_view id) {
  return Error(text::Format("invalid resource group ID %q: a resource group ID holds only letters, digits, \"-\" and "
                            "\"_\"",
                            std::string(id)),
               ErrorKind::Validation);
}

Error InvalidRegionError(std::string_view region) {
  return Error(text::Format("invalid region name %q: a region name holds only letters, digits, \"-\" and \"_\"",
                            std::string(region)),
               ErrorKind::Validation);
}

}  // namespace monitoring::api
