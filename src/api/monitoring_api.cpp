#include "api/monitoring_api.hpp"

#include <any>
#include <functional>
#include <unordered_set>

#include "api/queries.hpp"
#include "api/search_items.hpp"
#include "core/url.hpp"
#include "http/curl_transport.hpp"
#include "http/unexpected_answer.hpp"
#include "platformservices/resourcecontrollerv2/resource_controller_v2.hpp"
#include "text/go_format.hpp"
#include "text/visible.hpp"
#include "text/json_parse.hpp"
#include "text/url_escape.hpp"

namespace monitoring::api {

namespace gs = platformservices::globalsearchv2;
namespace rm = platformservices::resourcemanagerv2;
namespace rc = platformservices::resourcecontrollerv2;

namespace {

// The service's largest page: a big account costs a few requests, not hundreds.
constexpr std::int64_t kFollowPageSize = 1000;
// Follow-up pages asked for at most: a million instances at the largest page.
// A service that keeps sending full pages with fresh cursors would otherwise
// keep the listing going (and growing) forever.
constexpr int kMaxFollowPages = 1000;

// What both paging walks check before sending anything: a region or a
// resource group ID that could change what the query selects is refused.
Status checkListingOptions(const models::ListingOptions& options) {
  if (options.Region != "all" && !IsValidRegionName(options.Region)) return Fail(InvalidRegionError(options.Region));
  if (options.Type == "SI" && options.ResourceGroupID != "*" && !IsValidResourceGroupID(options.ResourceGroupID)) {
    return Fail(InvalidResourceGroupIDError(options.ResourceGroupID));
  }
  return {};
}

std::unexpected<Error> followLimitError() {
  return Fail(text::Format("the listing stopped after %d follow-up pages: the search service still announced "
                           "more results",
                           kMaxFollowPages));
}

// A cursor names the page after the one that carried it, so a cursor that
// comes back names a page already read: following it would list the same
// instances again, and stopping there would pass a listing that ended early
// for a whole one.
std::unexpected<Error> repeatedPageError() {
  return Fail("the listing repeated a page: the search service sent the cursor of an earlier page again");
}

}  // namespace

}  // namespace monitoring::api

namespace monitoring::api {

namespace {

// Where the page after `nextURL` starts: its "start" parameter. Only that is
// taken from the answer; the request itself is the listing's own, so a
// next_url naming another host or path can never send the token elsewhere.
Result<std::string> groupPageStart(const std::string& nextURL) {
  auto parsed = core::ParseURL(nextURL);
  if (parsed) {
    const auto query = core::ParseQuery(parsed->rawQuery);
    const auto start = query.find("start");
    if (start != query.end() && start->second.size() == 1 && !start->second.front().empty()) {
      return start->second.front();
    }
  }
  return Fail(text::Format("the resource group listing cannot go on: its next_url %q names no page to start at",
                           nextURL),
              ErrorKind::Decode);
}

}  // namespace

Result<core::Reply<ResourceGroupList>> GetAllResourceGroups(Platform& platform) {
  auto client = platform.ResourceManager();
  if (!client) return Fail(client.error());
  auto options = rm::NewListResourceGroupsOptions();
  auto all = (*client)->ListResourceGroups(&options);
  if (!all) return all;
  // The pages after the first, bounded as the search pages are; a page
  // named twice would list the same groups again.
  std::unordered_set<std::string> seen;
  int followed = 0;
  while (all->result && all->result->NextURL && !all->result->NextURL->empty()) {
    auto start = groupPageStart(*all->result->NextURL);
    if (!start) return Fail(start.error());
    if (followed++ == kMaxFollowPages) {
      return Fail(text::Format("the resource group listing stopped after %d follow-up pages: the resource manager "
                               "still announced more groups",
                               kMaxFollowPages));
    }
    if (!seen.insert(*start).second) {
      return Fail("the resource group listing repeated a page: the resource manager named an earlier page again");
    }
    options.SetStart(std::move(*start));
    auto page = (*client)->ListResourceGroups(&options);
    if (!page) return page;
    if (!page->result) break;
    auto& groups = all->result->Resources;
    groups.insert(groups.end(), std::make_move_iterator(page->result->Resources.begin()),
                  std::make_move_iterator(page->result->Resources.end()));
    all->result->NextURL = std::move(page->result->NextURL);
    all->response = std::move(page->response);
  }
  return all;
}

namespace {

// The instance's "default_receiver": absent (or null), true or false; any
// other value makes the record malformed.
Result<std::optional<bool>> receiverParameter(const rc::ResourceInstance& instance, const std::string& guid) {
  const auto held = instance.Parameters.find("default_receiver");
  if (held == instance.Parameters.end() || held->second.is_null()) return std::optional<bool>();
  if (!held->second.is_boolean()) {
    return Fail(text::Format("the resource controller's record of %s holds a \"default_receiver\" that is not true "
                             "or false",
                             text::Visible(guid)),
                ErrorKind::Decode);
  }
  return std::optional<bool>(held->second.get<bool>());
}

}  // namespace

Status ConfigurePlatformMetrics(Platform& platform, const std::string& guid,
                                bool defaultReceiverValue) {
  auto client = platform.ResourceController();
  if (!client) return Fail(client.error());
  auto options = rc::NewUpdateResourceInstanceOptions(guid).SetParameters({{"default_receiver", defaultReceiverValue}});
  auto reply = (*client)->UpdateResourceInstance(&options);
  if (!reply) return Fail(reply.error());
  // The answer is the instance after the update. One without the parameter
  // says nothing against it; one that holds another value does.
  auto held = receiverParameter(*reply->result, guid);
  if (!held) return Fail(held.error());
  if (*held && **held != defaultReceiverValue) {
    return Fail(text::Format("the resource controller answered the update of %s with \"default_receiver\": %t",
                             text::Visible(guid), **held),
                ErrorKind::Decode);
  }
  return {};
}

Result<ReceiverState> ReadReceiverState(Platform& platform, const std::string& guid) {
  auto client = platform.ResourceControllerReads();
  if (!client) return Fail(client.error());
  auto options = rc::NewGetResourceInstanceOptions(guid);
  auto reply = (*client)->GetResourceInstance(&options);
  if (!reply) return Fail(reply.error());
  auto held = receiverParameter(*reply->result, guid);
  if (!held) return Fail(held.error());
  return ReceiverState{reply->result->Name.value_or(""), held->value_or(false)};
}

bool UpdateOutcomeUnknown(const Error& error) {
  switch (error.kind) {
    case ErrorKind::Timeout:
    case ErrorKind::Canceled:
      return true;
    case ErrorKind::Decode:  // a success status whose body is not the instance, or not the value asked for
      return true;
    case ErrorKind::HttpStatus: {
      // A gateway or a failing front end answers these in the platform's
      // place, also after the platform made the change.
      const auto* response = std::any_cast<std::shared_ptr<core::DetailedResponse>>(&error.payload);
      if (!response || !*response) return false;
      const int status = (*response)->StatusCode;
      return status == 500 || status == 502 || status == 503 || status == 504;
    }
    case ErrorKind::Network:
      switch (http::CauseOf(error)) {
        // Refused by the client before or instead of sending.
        case http::FailureCause::TooManyRedirects:
        case http::FailureCause::UnsupportedScheme:
        case http::FailureCause::UntrustedAuthority:
        case http::FailureCause::Redirected:
        case http::FailureCause::HeaderRefused:
        case http::FailureCause::PlainHTTPRefused:
          return false;
        default:
          return true;
      }
    default:  // a status that refused, a certificate or header that stopped the request before it left
      return false;
  }
}

namespace {

// The alerts of a 200 answer. Anything but a JSON object with an "alerts"
// list is not an answer of the alert API (an HTML page of a proxy, a captive
// portal, another document): reading it as "no alerts" would be a lie. A list
// holding a malformed alert is not one either: showing the others would hide
// that one.
// `fast` reads the answer as it comes when it can; an answer it declines is
// decoded the generic way and judged here.
Result<models::Alerts> decodeAlertsAnswer(const std::string& url, int statusCode, const std::string& contentType,
                                          std::string& body, const std::function<bool(std::string&)>& fast) {
  auto unexpected = [&](std::string reason) {
    return Fail(http::NewUnexpectedAnswerError(url, statusCode, contentType, std::move(reason)));
  };
  if (!http::IsJSONContentType(contentType)) return unexpected("the body is not JSON");
  if (fast(body)) return models::Alerts{};
  auto parsed = text::ParseJSON(body);
  if (!parsed) return unexpected("the body is not valid JSON");
  const nlohmann::json& value = *parsed;
  const auto alerts = value.is_object() ? value.find("alerts") : value.end();
  if (!value.is_object() || alerts == value.end() || !alerts->is_array()) {
    return unexpected("the answer has no \"alerts\" list");
  }
  auto decoded = models::DecodeAlerts(value);
  if (!decoded) return unexpected(std::move(decoded.error()));
  return std::move(*decoded);
}

// The text of an error answer: the API's "error" text, else (a proxy's HTML
// page, an empty body) the status line, never nothing. The service core
// kept the body as the JSON object it read, or as it came.
std::string alertsErrorText(const core::DetailedResponse& response) {
  std::string text;
  if (const auto* object = std::any_cast<nlohmann::json>(&response.Result)) {
    const auto error = object->find("error");
    if (error != object->end() && error->is_string()) text = error->get<std::string>();
  } else {
    text = models::DecodeAlertsError(response.RawResult).Error;
  }
  text = text::Visible(std::move(text));
  if (text.empty()) text = http::StatusLine(response.StatusCode);
  return text;
}

// The first character of the region that cannot stand in a host name.
char firstBadHostCharacter(const std::string& region) {
  for (char c : region) {
    if (!IsValidRegionName(std::string_view(&c, 1))) return c;
  }
  return '\0';
}

}  // namespace

Status CheckAlertsURL(const Platform& platform, const std::string& region, std::ostream& out) {
  // The region becomes part of the host the bearer token is sent to: anything
  // but a plain region name ("#", "/", "@", "." ...) could move the request
  // to another host, so it is refused as a malformed URL.
  if (IsValidRegionName(region)) return {};
  const std::string base = "https://" + region + "." + platform.Settings().AlertsDomain;
  Error error(text::Format("parse %q: invalid character %q in host name", base,
                           std::string(1, firstBadHostCharacter(region))));
  out << "Malformed URL:  " << error.message << "\n";
  out.flush();
  return Fail(std::move(error));
}

namespace {

// Asks for the alerts of instance `guid` and decodes a 200 answer with `fast`
// (see decodeAlertsAnswer); any other answer is the failure it names.
Result<models::Alerts> requestAlerts(Platform& platform, const std::string& region, const std::string& guid,
                                     const std::map<std::string, std::vector<std::string>>& params, std::ostream& out,
                                     const std::function<bool(std::string&)>& fast) {
  if (auto checked = CheckAlertsURL(platform, region, out); !checked) return Fail(checked.error());
  auto service = platform.AlertsService(region);
  if (!service) return Fail(service.error());
  http::Request request;
  request.method = "GET";
  request.url = (*service)->GetServiceURL() + "/api/alerts";
  if (!params.empty()) request.url += "?" + text::EncodeQuery(params);
  http::HeaderSet(request.headers, "CorvanInstanceID", guid);
  const std::string url = request.url;

  auto answer = (*service)->Request({std::move(request), http::Context::Background()}, core::ResultKind::Text);
  if (answer) {
    core::DetailedResponse& response = **answer;
    std::string empty;
    auto* body = std::any_cast<std::string>(&response.Result);
    if (!body) body = &empty;
    // Only a 200 carries the list; any other success is named like an error.
    if (response.StatusCode != 200) {
      response.RawResult = std::move(*body);
      response.Result.reset();
      return Fail(alertsErrorText(response), ErrorKind::HttpStatus);
    }
    return decodeAlertsAnswer(url, response.StatusCode, http::HeaderGet(response.Headers, "Content-Type"), *body,
                              fast);
  }
  const auto* failed = std::any_cast<std::shared_ptr<core::DetailedResponse>>(&answer.error().payload);
  if (!answer.error().is(ErrorKind::HttpStatus) || !failed || !*failed) return Fail(std::move(answer.error()));
  return Fail(alertsErrorText(**failed), ErrorKind::HttpStatus);
}

}  // namespace

Status GetAllAlerts(Platform& platform, const std::string& region, const std::string& guid,
                    const std::map<std::string, std::vector<std::string>>& params, std::ostream& out,
                    const models::AlertVisitor& visit, const std::function<void()>& restart) {
  bool visited = false;
  const auto fast = [&](std::string& body) {
    if (models::VisitAlerts(body, visit)) return visited = true;
    restart();
    return false;
  };
  auto decoded = requestAlerts(platform, region, guid, params, out, fast);
  if (!decoded) return Fail(decoded.error());
  if (!visited && decoded->alerts) {
    for (const auto& alert : *decoded->alerts) visit(alert);
  }
  return {};
}

}  // namespace monitoring::api

namespace monitoring::api {
namespace {

// The page marks of a page the generic decoding read.
models::PageMarks marksOf(const ScanResult& page) {
  return {page.SearchCursor, page.Limit, page.Items.size()};
}

// A page is followed when it is full (as many items as its limit, at least
// one) and names a cursor for the next one.
bool hasNextPage(const models::PageMarks& page) {
  return page.SearchCursor && !page.SearchCursor->empty() && page.Limit && page.Count > 0 &&
         static_cast<std::int64_t>(page.Count) == *page.Limit;
}

// The one paging walk of every instance search: the first page with the
// service's own page size, then, while a page is full and names a cursor, the
// next one with that cursor and the largest page size. A cursor seen before
// or too many follow-up pages end it in a failure. Each page goes to the
// reader first, when there is one; a page it declines (or every page, without
// one) is decoded the generic way and its reply handed to `generic`.
// `paging` may end it early (its limit) and hears of each page; `pageDone`
// runs after each page has been handed over.
Status walkPages(Platform& platform, const std::string& query, models::SearchPageReader* reader,
                 const std::function<void(core::Reply<ScanResult>&)>& generic, const ListingPaging& paging = {},
                 const std::function<void()>& pageDone = nullptr) {
  auto client = platform.GlobalSearch();
  if (!client) return Fail(client.error());
  // Every page's body is received into the room of the one before.
  http::BodyRoom room;
  core::BodyReader read;
  if (reader) {
    read = [reader](std::string& body) {
      if (!reader->Read(body)) return false;
      http::BodyRoom::GiveBack(std::move(body));
      return true;
    };
  }
  std::optional<std::string> cursor;
  std::unordered_set<std::string> seenCursors;
  int followed = 0;
  std::size_t items = 0;
  while (true) {
    if (cursor && followed++ == kMaxFollowPages) return followLimitError();
    auto page = gs::NewSearchOptions().SetQuery(query).SetFields({"*"});
    if (cursor) page.SetSearchCursor(*cursor).SetLimit(kFollowPageSize);
    // A page never asks for more than the limit still wants.
    if (paging.limit && static_cast<std::size_t>(page.Limit.value_or(kFollowPageSize)) > *paging.limit - items) {
      page.SetLimit(static_cast<std::int64_t>(*paging.limit - items));
    }
    auto reply = (*client)->SearchWithBodyReader(http::Context::Background(), &page, read);
    if (!reply) return Fail(reply.error());
    models::PageMarks marks;
    if (reply->result) {
      marks = marksOf(*reply->result);
      generic(*reply);
    } else if (reader) {
      marks = reader->Marks();
    }
    items += marks.Count;
    if (paging.found) paging.found(items);
    if (pageDone) pageDone();
    if (paging.limit && items >= *paging.limit) return {};
    if (!hasNextPage(marks)) return {};
    if (!seenCursors.insert(*marks.SearchCursor).second) return repeatedPageError();
    cursor = marks.SearchCursor;
  }
}

// The listing's walk, after the check of its options.
Status walkListing(Platform& platform, const models::ListingOptions& options, models::SearchPageReader* reader,
                   const std::function<void(core::Reply<ScanResult>&)>& generic, const ListingPaging& paging,
                   const std::function<void()>& pageDone = nullptr) {
  if (auto checked = checkListingOptions(options); !checked) return checked;
  return walkPages(platform, BuildListingQuery(options), reader, generic, paging, pageDone);
}

// Every page of `query` as one result: the items in order, the paging
// members and the response of the last page.
Result<core::Reply<ScanResult>> collectPages(Platform& platform, const std::string& query) {
  core::Reply<ScanResult> all;
  auto walked = walkPages(platform, query, nullptr, [&](core::Reply<ScanResult>& page) {
    if (!all.result) {
      all = std::move(page);
      return;
    }
    // The items in order; the paging members and the response of the last page.
    all.result->Items.insert(all.result->Items.end(), std::make_move_iterator(page.result->Items.begin()),
                             std::make_move_iterator(page.result->Items.end()));
    all.result->SearchCursor = std::move(page.result->SearchCursor);
    all.result->Limit = page.result->Limit;
    all.response = std::move(page.response);
  });
  if (!walked) return Fail(walked.error());
  return all;
}

}  // namespace

Result<core::Reply<ScanResult>> GetAllServiceInstances(Platform& platform, const models::ListingOptions& options) {
  if (auto checked = checkListingOptions(options); !checked) return Fail(checked.error());
  return collectPages(platform, BuildListingQuery(options));
}

Result<core::Reply<ScanResult>> GetServiceInstanceByName(Platform& platform, const std::string& name,
                                                         const std::string& region) {
  if (!IsValidRegionName(region)) return Fail(InvalidRegionError(region));
  return collectPages(platform, BuildByNameQuery(name, region));
}

Result<std::vector<models::InstanceRow>> ListServiceInstanceRows(Platform& platform,
                                                                 const models::ListingOptions& options, bool wide,
                                                                 const ListingPaging& paging) {
  models::SearchPageReader reader(wide ? models::ListingForm::WideTable : models::ListingForm::Table, nullptr);
  // Rows handed to the page handler so far.
  std::size_t handed = 0;
  // The rows each page added: past the limit they are dropped, and with a
  // page handler they leave at once, so that only one page is ever held.
  // Without one, the reader's rows are those of every page so far.
  auto pageDone = [&] {
    auto& rows = reader.Rows();
    if (paging.limit && handed + rows.size() > *paging.limit) rows.resize(*paging.limit - handed);
    if (!paging.rowsOfPage) return;
    handed += rows.size();
    paging.rowsOfPage(rows);
    rows.clear();
  };
  auto walked = walkListing(platform, options, &reader, [&](core::Reply<ScanResult>& page) {
    for (const auto& item : page.result->Items) reader.Rows().push_back(ItemRow(item, wide));
  }, paging, pageDone);
  if (!walked) return Fail(walked.error());
  return std::move(reader.Rows());
}

Status ListServiceInstanceJSON(Platform& platform, const models::ListingOptions& options, models::ItemSink& items,
                               const ListingPaging& paging) {
  models::SearchPageReader reader(models::ListingForm::JSON, &items);
  return walkListing(platform, options, &reader, [&](core::Reply<ScanResult>& reply) {
    for (const auto& item : reply.result->Items) HandOverItem(item, items.Item());
  }, paging);
}

}  // namespace monitoring::api
