/*
 * Handlers for the token, search, resource group, instance and alert routes, each turning an
 * httplib request into a JSON answer from PlatformStore or TokenService. Handlers scoped to an
 * account take it from the token claims they are given, and refuse an account_id query parameter
 * that names another account. Search keeps its query, fields and scan position in a base64url JSON
 * cursor tied to the account, so each page parses the query again and resumes the store scan where
 * the last page stopped. The alerts handler checks its own bearer token and answers errors in a
 * separate shape.
 */
#include <httplib.h>

#include <algorithm>
#include <ctime>

#include "crypto_text.hpp"
#include "platform_store.hpp"
#include "search_query.hpp"
#include "service_routes.hpp"
#include "token_service.hpp"

// The service stand-ins behind the dispatcher: IAM token grants, global
// search with cursor paging, resource groups, instance updates and alerts.
namespace monitoring::sandbox {
namespace {

// Reads the account ID from the nested account claim; get<std::string> throws if that value is not
// a string.
std::string accountOf(const nlohmann::json& claims) { return claims["account"]["bss"].get<std::string>(); }

// Everything a later page needs: the query text, the requested fields and the store position where
// scanning resumes.
struct Cursor {
  std::string query;
  nlohmann::json fields;
  std::size_t position = 0;
};

// The account goes in under "a" and decodeCursor refuses a mismatch, so a cursor made for one
// account cannot page another account's results.
std::string encodeCursor(const std::string& account, const Cursor& cursor) {
  nlohmann::json doc = {{"a", account}, {"q", cursor.query}, {"f", cursor.fields}, {"p", cursor.position}};
  return Base64UrlEncode(doc.dump());
}

// Answers nullopt for bad base64, bad JSON, another account, a non-string query or a position that
// is not an unsigned number; a missing "f" becomes null, which means whole items.
std::optional<Cursor> decodeCursor(const std::string& account, const std::string& text) {
  auto bytes = Base64UrlDecode(text);
  if (!bytes) return std::nullopt;
  auto doc = nlohmann::json::parse(*bytes, nullptr, false);
  if (!doc.is_object() || doc.value("a", "") != account || !doc.contains("q") || !doc["q"].is_string() ||
      !doc.contains("p") || !doc["p"].is_number_unsigned()) {
    return std::nullopt;
  }
  return Cursor{doc["q"].get<std::string>(), doc.value("f", nlohmann::json()), doc["p"].get<std::size_t>()};
}

// A missing, non-array or empty field list, or one that contains "*", selects the whole item.
bool wantsWholeItem(const nlohmann::json& fields) {
  if (!fields.is_array() || fields.empty()) return true;
  for (const auto& f : fields) {
    if (f == "*") return true;
  }
  return false;
}

// Always keeps crn, then copies each string path that FindPath finds, rebuilding its nesting:
// "doc.name" becomes the pointer "/doc/name", and assigning through it yields
// {"doc":{"name":...}}. Non-string entries and paths that are not found are skipped.
nlohmann::json project(const nlohmann::json& item, const nlohmann::json& fields) {
  if (wantsWholeItem(fields)) return item;
  nlohmann::json out = {{"crn", item["crn"]}};
  for (const auto& f : fields) {
    if (!f.is_string()) continue;
    std::string path = f.get<std::string>();
    const nlohmann::json* found = FindPath(item, path);
    if (found == nullptr) continue;
    std::replace(path.begin(), path.end(), '.', '/');
    out[nlohmann::json::json_pointer("/" + path)] = *found;
  }
  return out;
}

// Answers the fallback when limit is absent and nullopt when it is bad. Because only digits and at
// most four characters reach std::stoul, it cannot throw or overflow. "0050" passes as 50, while
// "+5", "" and "1001" fail.
std::optional<std::size_t> pageLimit(const httplib::Request& req, std::size_t fallback) {
  if (!req.has_param("limit")) return fallback;
  const std::string value = req.get_param_value("limit");
  if (value.empty() || value.size() > 4 || value.find_first_not_of("0123456789") != std::string::npos) {
    return std::nullopt;
  }
  std::size_t limit = std::stoul(value);
  if (limit < 1 || limit > 1000) return std::nullopt;
  return limit;
}

// Alert errors have their own shape: status as a string and a fixed path, whatever the request
// path was.
void sendAlertsError(httplib::Response& res, int status, const std::string& error, const std::string& message) {
  SendJson(res, status,
           {{"timestamp", NowRfc3339()},
            {"status", std::to_string(status)},
            {"error", error},
            {"message", message},
            {"path", "/api/alerts"}});
}

}  // namespace

void HandleIamToken(const RouteContext& context, const httplib::Request& req, httplib::Response& res) {
  if (!req.get_header_value("Content-Type").starts_with("application/x-www-form-urlencoded")) {
    SendJson(res, 400, {{"errorCode", "QVNIM0002E"}, {"errorMessage", "The body must be form encoded"}});
    return;
  }
  httplib::Params params;
  httplib::detail::parse_query_text(req.body, params);
  std::map<std::string, std::string> form;
  for (const auto& [key, value] : params) form[key] = value;  // the last value of a key wins
  // A refusal from Grant carries the status and body to answer, and they are sent unchanged.
  auto granted = context.tokens.Grant(req.get_header_value("Authorization"), form);
  if (!granted) {
    SendJson(res, granted.error().status, granted.error().body);
    return;
  }
  SendJson(res, 200, *granted);
}

void HandleSearch(const RouteContext& context, const nlohmann::json& claims, const httplib::Request& req,
                  httplib::Response& res) {
  std::string account = accountOf(claims);
  // An absent account_id is allowed; one naming another account gets 403 before the body is read.
  if (req.has_param("account_id") && req.get_param_value("account_id") != account) {
    SendPlatformError(res, 403, "forbidden", "The token does not grant access to account " +
                                                 req.get_param_value("account_id"));
    return;
  }
  auto limit = pageLimit(req, context.page_size);
  if (!limit) return SendPlatformError(res, 400, "bad_request", "limit must be a number from 1 to 1000");
  // An empty or malformed body parses to a discarded value, which is not an object and so gets
  // 400.
  auto body = nlohmann::json::parse(req.body, nullptr, false);
  if (!body.is_object()) return SendPlatformError(res, 400, "bad_request", "The body must be a JSON object");
  Cursor cursor;
  // A non-null search_cursor wins, and its stored query and fields replace any in the body, so
  // later pages keep the first page's query and projection.
  if (auto given = body.find("search_cursor"); given != body.end() && !given->is_null()) {
    auto decoded = given->is_string() ? decodeCursor(account, given->get<std::string>()) : std::nullopt;
    if (!decoded) return SendPlatformError(res, 400, "bad_request", "The search cursor is not valid");
    cursor = *decoded;
  } else {
    if (body.contains("query") && !body["query"].is_string()) {
      return SendPlatformError(res, 400, "bad_request", "query must be a string");
    }
    // Without a cursor the query defaults to empty, fields to null, and the scan starts at
    // position 0.
    cursor.query = body.value("query", "");
    cursor.fields = body.value("fields", nlohmann::json());
  }
  auto query = SearchQuery::Parse(cursor.query);
  if (!query) return SendPlatformError(res, 400, "bad_request", query.error().message);
  SearchPage page = context.store.Search(account, *query, cursor.position, *limit);
  nlohmann::json items = nlohmann::json::array();
  for (const auto& item : page.items) items.push_back(project(item, cursor.fields));
  nlohmann::json answer = {{"items", std::move(items)}, {"limit", *limit}};
  // search_cursor appears only while more matches remain; its absence ends paging.
  if (page.more) {
    cursor.position = page.next_position;
    answer["search_cursor"] = encodeCursor(account, cursor);
  }
  SendJson(res, 200, answer);
}

void HandleResourceGroups(const RouteContext& context, const nlohmann::json& claims, const httplib::Request& req,
                          httplib::Response& res) {
  std::string account = accountOf(claims);
  if (req.has_param("account_id") && req.get_param_value("account_id") != account) {
    SendPlatformError(res, 403, "forbidden", "The token does not grant access to account " +
                                                 req.get_param_value("account_id"));
    return;
  }
  SendJson(res, 200, {{"resources", context.store.ResourceGroups(account)}});
}

void HandleInstanceUpdate(const RouteContext& context, const nlohmann::json& claims, const std::string& id,
                          const httplib::Request& req, httplib::Response& res) {
  auto body = nlohmann::json::parse(req.body, nullptr, false);
  if (body.is_discarded()) return SendPlatformError(res, 400, "bad_request", "The body is not valid JSON");
  // A body that parses but is not an object is passed on, and UpdateInstance refuses it with 400.
  // A 404 is labelled not_found and any other status bad_request.
  auto updated = context.store.UpdateInstance(accountOf(claims), id, body);
  if (!updated) {
    SendPlatformError(res, updated.error().status, updated.error().status == 404 ? "not_found" : "bad_request",
                      updated.error().message);
    return;
  }
  SendJson(res, 200, *updated);
}

void HandleInstanceRead(const RouteContext& context, const nlohmann::json& claims, const std::string& id,
                        httplib::Response& res) {
  auto record = context.store.InstanceRecord(accountOf(claims), id);
  // InstanceRecord refuses only with 404, so the label is always not_found.
  if (!record) return SendPlatformError(res, record.error().status, "not_found", record.error().message);
  SendJson(res, 200, *record);
}

void HandleAlerts(const RouteContext& context, const std::string& region, const httplib::Request& req,
                  httplib::Response& res) {
  bool known = false;
  for (const auto& r : context.store.Regions()) known = known || r == region;
  // Region, path and method are checked before the token, so an unknown URL answers 404 even
  // without credentials.
  if (!known || req.path != "/api/alerts" || req.method != "GET") {
    return sendAlertsError(res, 404, "Not Found", "No alert API at " + req.method + " " + HostName(req) + req.path);
  }
  auto claims = context.tokens.CheckBearer(req.get_header_value("Authorization"));
  if (!claims) return sendAlertsError(res, 401, "Unauthorized", claims.error());
  // The instance GUID comes from a header. Alerts answers 404 when that instance is not in the
  // token's account or lies in another region.
  std::string guid = req.get_header_value("CorvanInstanceID");
  if (guid.empty()) return sendAlertsError(res, 400, "Bad Request", "The CorvanInstanceID header is required");
  auto alerts = context.store.Alerts(accountOf(*claims), region, guid);
  if (!alerts) return sendAlertsError(res, 404, "Not Found", alerts.error().message);
  SendJson(res, 200, *alerts);
}

}  // namespace monitoring::sandbox
