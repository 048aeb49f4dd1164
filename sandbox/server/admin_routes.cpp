/*
 * Serves the sandbox admin routes. HandleAdmin first requires the context's admin token as a
 * bearer token, then picks the route from the method and the path after the admin prefix. The
 * request log is read or cleared, faults are parsed and then added to or cleared from the shared
 * injector, and tokens are issued for a user found by API key.
 */
#include <httplib.h>

#include "crypto_text.hpp"
#include "fault_injector.hpp"
#include "platform_store.hpp"
#include "request_log.hpp"
#include "service_routes.hpp"
#include "token_service.hpp"

// The admin endpoint: recorded requests, fault injection and tokens with
// chosen lifetimes. Only the sandbox's own admin token opens it.
namespace monitoring::sandbox {
namespace {

void addFaults(const RouteContext& context, const httplib::Request& req, httplib::Response& res) {
  auto body = nlohmann::json::parse(req.body, nullptr, false);
  // A body with a "faults" member takes that as the list; any other body counts as one fault. A
  // body that fails to parse, a discarded value, thus reaches ParseFault and is refused there as
  // not an object.
  nlohmann::json specs = body.is_object() && body.contains("faults") ? body["faults"] : nlohmann::json::array({body});
  if (!specs.is_array()) return SendPlatformError(res, 400, "bad_request", "\"faults\" must be a list");
  std::vector<Fault> parsed;
  for (const auto& spec : specs) {
    auto fault = ParseFault(spec);
    if (!fault) return SendPlatformError(res, 400, "bad_request", fault.error().message);
    parsed.push_back(std::move(*fault));
  }
  // Added only after every spec has parsed, so one bad spec leaves the injector unchanged.
  for (auto& fault : parsed) context.faults.Add(std::move(fault));
  SendJson(res, 201, {{"added", parsed.size()}});
}

void mintTokens(const RouteContext& context, const httplib::Request& req, httplib::Response& res) {
  // An empty body counts as {}, so every default below applies.
  auto body = nlohmann::json::parse(req.body.empty() ? "{}" : req.body, nullptr, false);
  if (!body.is_object()) return SendPlatformError(res, 400, "bad_request", "The body must be a JSON object");
  try {
    auto user = context.store.UserByApiKey(body.value("api_key", "sandbox-demo-api-key"));
    if (!user) return SendPlatformError(res, 404, "not_found", "No user with that API key");
    auto tokens = context.tokens.Issue(*user, body.value("expires_in", std::int64_t{3600}),
                                       body.value("refresh_expires_in", std::int64_t{3600}), "admin");
    SendJson(res, 200, tokens);
  } catch (const nlohmann::json::exception& e) {
    SendPlatformError(res, 400, "bad_request", e.what());
  }
}

}  // namespace

void HandleAdmin(const RouteContext& context, const httplib::Request& req, httplib::Response& res) {
  std::string given = req.get_header_value("Authorization");
  // Seven is the length of "Bearer ". Once the lengths agree, the compare does not stop at the
  // first differing byte.
  if (!given.starts_with("Bearer ") || !ConstantTimeEquals(given.substr(7), context.admin_token)) {
    return SendPlatformError(res, 401, "not_authorized", "The admin token is required");
  }
  // Keeps what follows the prefix, e.g. "/sandbox/admin/faults" gives "faults".
  const std::string what = req.path.substr(std::string_view("/sandbox/admin/").size());
  if (what == "requests" && req.method == "GET") return SendJson(res, 200, context.log.All());
  if (what == "requests" && req.method == "DELETE") {
    context.log.Clear();
    return SendJson(res, 200, nlohmann::json::object());
  }
  if (what == "faults" && req.method == "POST") return addFaults(context, req, res);
  if (what == "faults" && req.method == "DELETE") {
    context.faults.Clear();
    return SendJson(res, 200, nlohmann::json::object());
  }
  if (what == "tokens" && req.method == "POST") return mintTokens(context, req, res);
  SendPlatformError(res, 404, "not_found", "No admin route " + req.method + " " + req.path);
}

}  // namespace monitoring::sandbox
