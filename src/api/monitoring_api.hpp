#pragma once
// The five calls the monitoring commands make: instance searches through the
// global search service, the resource group listing, the instance parameter
// update, and the alert listing of the monitoring service's own API in the
// instance's region. Every call goes through `platform` (platform.hpp), and
// so authenticates as the logged-in user with the session's access token at
// the moment of the call.

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "api/platform.hpp"
#include "base/error.hpp"
#include "core/core.hpp"
#include "models/alerts_reader.hpp"
#include "models/monitoring_records.hpp"
#include "models/search_page_reader.hpp"
#include "platformservices/globalsearchv2/global_search_v2.hpp"
#include "platformservices/resourcemanagerv2/resource_manager_v2.hpp"

namespace monitoring::api {

using platformservices::globalsearchv2::ScanResult;
using platformservices::resourcemanagerv2::ResourceGroupList;

// Monitoring instances matching the options. Every page is fetched: while a
// page is full (as many items as its limit) and carries a cursor, the next
// one is asked for with that cursor and the largest page size, and the items
// are appended in order. A cursor seen before ends the walk. The listing
// below walks the pages the same way, through the same code.
Result<core::Reply<ScanResult>> GetAllServiceInstances(Platform& platform,
                                                       const models::ListingOptions& options);

// The instances the search finds for the name `name` in `region` (see
// BuildByNameQuery), every page, walked as GetAllServiceInstances walks its
// pages. A search service may match the name as a phrase, so hits with
// other names can be among them: the caller picks.
Result<core::Reply<ScanResult>> GetServiceInstanceByName(Platform& platform, const std::string& name,
                                                         const std::string& region);

Result<core::Reply<ResourceGroupList>> GetAllResourceGroups(Platform& platform);

// Sets the instance parameter "default_receiver" of the instance `guid`.
// A success answer whose instance holds another value (or one that is not
// true or false) is a failure of kind Decode: the update's outcome is not
// known.
Status ConfigurePlatformMetrics(Platform& platform, const std::string& guid,
                                bool defaultReceiverValue);

// Whether the platform may have applied an update that failed: the request
// may have reached it and no status says what became of it (the time limit
// ran out, the connection broke, the answer was cut or passed the size
// limit, a gateway answered 500, 502, 503 or 504 in the platform's place),
// or a success status came with a body that could not be read or that does
// not show the value asked for. Such a failure says nothing about the
// instance; only reading it again does.
bool UpdateOutcomeUnknown(const Error& error);

// What the resource controller holds of instance `guid` now (not the search
// index, which can lag): its name and whether it receives the platform
// metrics. A "default_receiver" that is not true or false is an error of
// kind Decode.
struct ReceiverState {
  std::string name;
  bool receiver = false;
};
Result<ReceiverState> ReadReceiverState(Platform& platform, const std::string& guid);

// Checks that https://<region>.<alerts domain> is a URL whose host is
// exactly that name. When it is not, writes the "Malformed URL: " line and the
// reason on `out` and returns the reason as the error.
Status CheckAlertsURL(const Platform& platform, const std::string& region, std::ostream& out);

// The listing of GetAllServiceInstances (same requests, same paging, same
// failures), decoded page by page as the pages arrive into only what the
// listing prints, so that a large listing is never held as items.
// `found`, when given, hears after each page how many instances the pages
// so far held.
using FoundSoFar = std::function<void(std::size_t)>;

// How far a listing goes and who hears of its pages.
struct ListingPaging {
  // At most this many instances: no page asks for more than are still
  // wanted, and none is asked for once they are there. Rows past it (a
  // service that sends more than asked) are dropped; the JSON output's
  // sink is told the limit and keeps to it itself.
  std::optional<std::size_t> limit = std::nullopt;
  // After each page, how many instances the pages so far held.
  FoundSoFar found = nullptr;
  // When given, each page's rows go here as the page arrives (the handler
  // may take them) instead of into the rows returned at the end.
  std::function<void(std::vector<models::InstanceRow>& rows)> rowsOfPage = nullptr;
};

// The table's rows (ID, GUID and Resource ID only when wide).
Result<std::vector<models::InstanceRow>> ListServiceInstanceRows(Platform& platform,
                                                                 const models::ListingOptions& options, bool wide,
                                                                 const ListingPaging& paging = {});

// For the JSON output: every found item, in order, handed to `items` (see
// models::ItemSink), whichever reading took its page.
Status ListServiceInstanceJSON(Platform& platform, const models::ListingOptions& options, models::ItemSink& items,
                               const ListingPaging& paging = {});

// The alerts of instance `guid` from https://<region>.<monitoring domain>/api/alerts,
// each handed to `visit` as the answer is read (see VisitAlerts); no list is
// kept. When the fast reading declines the answer after visiting some
// alerts, `restart` runs and every alert of the generic decoding is visited
// instead. A region that cannot form a host name writes "Malformed URL: "
// and the reason on `out` and fails before anything is sent.
Status GetAllAlerts(Platform& platform, const std::string& region, const std::string& guid,
                    const std::map<std::string, std::vector<std::string>>& params, std::ostream& out,
                    const models::AlertVisitor& visit, const std::function<void()>& restart);

}  // namespace monitoring::api
