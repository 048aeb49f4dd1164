#pragma once
// The global search queries of the monitoring commands, and the check that
// keeps a region name from changing where a request goes.

#include <string>
#include <string_view>

#include "base/error.hpp"
#include "models/monitoring_records.hpp"

namespace monitoring::api {

// Terms joined by " AND ": the service, region and (type "SI" only) resource
// group terms; any other type gives the empty query.
std::string BuildListingQuery(const models::ListingOptions& options);

// (service_name:ostrex-monitor AND region: REGION AND name:"NAME"). A backslash
// or double quote inside the name is escaped with a backslash, so the name is
// always one phrase and can never add terms of its own to the query. A name
// that may be an instance's GUID or CRN (LooksLikeInstanceID) also finds the
// instance of that GUID or CRN:
//   (service_name:ostrex-monitor AND region: REGION AND (name:"ID" OR doc.guid:"ID" OR crn:"ID"))
// The region "all" is every region: its term is "region:*".
std::string BuildByNameQuery(std::string_view name, std::string_view region);

// Whether the text has the form of a GUID (8-4-4-4-12 hexadecimal digits) or
// of a CRN ("crn:" and more).
bool LooksLikeInstanceID(std::string_view text);

// A region name is letters, digits, "-" and "_" only (the empty name is
// allowed: it means "no region"). Anything else could change the host or the
// query a request is sent to.
bool IsValidRegionName(std::string_view region);

// The error the searches give for a region that fails the check above.
Error InvalidRegionError(std::string_view region);

// The resource group ID comes from the resource manager's answer and goes
// into the search query as it is: one holding anything but letters, digits,
// "-" and "_" (a blank and "OR", a quote, a "*") could widen the listing to
// instances the user did not ask for, so it is refused. The empty ID (no
// group of that name) is allowed: it matches nothing.
bool IsValidResourceGroupID(std::string_view id);
Error InvalidResourceGroupIDError(std::string_view id);

}  // namespace monitoring::api
