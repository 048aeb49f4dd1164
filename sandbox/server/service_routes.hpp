#pragma once
// Request handling of the sandbox server: one dispatcher in front of every
// route records the request, applies injected faults, checks credentials and
// hands over to the service stand-ins.
#include <cstddef>
#include <string>

#include <nlohmann/json.hpp>

namespace httplib {
struct Request;
struct Response;
}  // namespace httplib

namespace monitoring::sandbox {

class PlatformStore;
class TokenService;
class FaultInjector;
class RequestLog;

struct RouteContext {
  PlatformStore& store;
  TokenService& tokens;
  FaultInjector& faults;
  RequestLog& log;
  std::string admin_token;
  std::size_t page_size;
};

void Dispatch(const RouteContext& context, const httplib::Request& req, httplib::Response& res);

// Routes behind the dispatcher, one per service.
void HandleAdmin(const RouteContext& context, const httplib::Request& req, httplib::Response& res);
void HandleIamToken(const RouteContext& context, const httplib::Request& req, httplib::Response& res);
void HandleSearch(const RouteContext& context, const nlohmann::json& claims, const httplib::Request& req,
                  httplib::Response& res);
void HandleResourceGroups(const RouteContext& context, const nlohmann::json& claims, const httplib::Request& req,
                          httplib::Response& res);
void HandleInstanceUpdate(const RouteContext& context, const nlohmann::json& claims, const std::string& id,
                          const httplib::Request& req, httplib::Response& res);
void HandleInstanceRead(const RouteContext& context, const nlohmann::json& claims, const std::string& id,
                        httplib::Response& res);
void HandleAlerts(const RouteContext& context, const std::string& region, const httplib::Request& req,
                  httplib::Response& res);

// The platform services' error document: {"errors":[{"code","message"}],"trace","status_code"}.
void SendPlatformError(httplib::Response& res, int status, const std::string& code, const std::string& message);
void SendJson(httplib::Response& res, int status, const nlohmann::json& body);
// The host header without its port, lower-cased.
std::string HostName(const httplib::Request& req);

}  // namespace monitoring::sandbox
