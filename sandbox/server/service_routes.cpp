#include "service_routes.hpp"

#include <httplib.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "crypto_text.hpp"
#include "fault_injector.hpp"
#include "hostile_answers.hpp"
#include "request_log.hpp"
#include "token_service.hpp"

namespace monitoring::sandbox {
namespace {

constexpr std::string_view kAdminPrefix = "/sandbox/admin/";
constexpr std::string_view kInstancesPrefix = "/v2/resource_instances/";

std::string lower(std::string text) {
  // Going through unsigned char keeps bytes above 127 from reaching tolower as negative values.
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return (char)std::tolower(c); });
  return text;
}

// Re-parses the form into httplib's key-sorted multimap and rebuilds it, so field order can differ
// from the body. The values of apikey, refresh_token, password and passcode become fingerprints;
// all other values are re-encoded.
std::string redactForm(const std::string& body) {
  httplib::Params params;
  httplib::detail::parse_query_text(body, params);
  std::string out;
  for (const auto& [key, value] : params) {
    bool secret = key == "apikey" || key == "refresh_token" || key == "password" || key == "passcode";
    if (!out.empty()) out += "&";
    out += key + "=" + (secret ? Fingerprint(value) : httplib::detail::encode_query_param(value));
  }
  return out;
}

nlohmann::json describe(const httplib::Request& req) {
  nlohmann::json headers = nlohmann::json::object();
  for (const auto& [name, value] : req.headers) {
    std::string key = lower(name);
    // The scheme is kept and only the credential is fingerprinted: "Bearer abc" is logged as
    // "Bearer " followed by the fingerprint of "abc".
    if (key == "authorization") {
      auto blank = value.find(' ');
      headers[key] = blank == std::string::npos ? Fingerprint(value)
                                                : value.substr(0, blank) + " " + Fingerprint(value.substr(blank + 1));
    } else if (key != "remote_addr" && key != "remote_port" && key != "local_addr" && key != "local_port") {
      headers[key] = value;
    }
  }
  nlohmann::json query = nlohmann::json::object();
  for (const auto& [key, value] : req.params) query[key] = value;
  bool form = req.get_header_value("Content-Type").starts_with("application/x-www-form-urlencoded");
  // status starts as null; Dispatch fills it in through SetStatus once the answer is known.
  return nlohmann::json{{"method", req.method}, {"host", HostName(req)},   {"path", req.path},
                        {"query", query},       {"headers", headers},      {"body", form ? redactForm(req.body) : req.body},
                        {"status", nullptr}};
}

// A body of `size` bytes made on the fly, so a huge answer costs no memory.
void streamFilled(httplib::Response& res, std::uint64_t size, char fill, const std::string& type) {
  res.set_content_provider(size, type.c_str(), [fill](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
    (void)offset;
    const std::string block(std::min<std::size_t>(length, 64 * 1024), fill);
    return sink.write(block.data(), block.size());
  });
}

// Answers the fault, or leaves the response alone when the request should go on.
bool applyFault(const Fault& fault, httplib::Response& res) {
  // The delay and the extra headers apply to every action, before the answer is set; kDelay then
  // returns false so that the normal route answers.
  if (fault.delay_ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(fault.delay_ms));
  for (const auto& [name, value] : fault.headers) res.set_header(name, value);
  switch (fault.action) {
    case FaultAction::kDelay:
      return false;
    case FaultAction::kRespond:
    case FaultAction::kNonJson:
      res.status = fault.status;
      res.set_content(fault.body, fault.content_type.c_str());
      return true;
    case FaultAction::kInvalidUtf8:
      res.status = fault.status;
      res.set_content(RawBytes(fault.body), fault.content_type.c_str());
      return true;
    case FaultAction::kRedirect:
      res.status = fault.status;
      res.set_header("Location", fault.location);
      return true;
    case FaultAction::kEndlessPages:
      res.status = fault.status;
      res.set_content(EndlessPage(fault.items).dump(), "application/json");
      return true;
    case FaultAction::kHugeBody:
      res.status = fault.status;
      streamFilled(res, static_cast<std::uint64_t>(fault.size), ' ', fault.content_type);
      return true;
    case FaultAction::kGzipBomb: {
      res.status = fault.status;
      auto body = std::make_shared<std::string>(GzipBomb(fault.size));
      // A content provider: httplib leaves its body alone instead of compressing it again.
      res.set_header("Content-Encoding", "gzip");
      // The size is known in advance, so the announced length is that of the compressed bytes.
      res.set_content_provider(body->size(), fault.content_type.c_str(),
                               [body](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                                 return sink.write(body->data() + offset, std::min(length, body->size() - offset));
                               });
      return true;
    }
    case FaultAction::kDrip: {
      res.status = fault.status;
      // An empty body becomes 64 blanks. One byte goes out per call after each interval, so 64
      // bytes at 100 ms take about 6.4 seconds.
      auto body = std::make_shared<std::string>(fault.body.empty() ? std::string(64, ' ') : fault.body);
      const auto interval = std::chrono::milliseconds(fault.interval_ms);
      res.set_content_provider(body->size(), fault.content_type.c_str(),
                               [body, interval](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                                 std::this_thread::sleep_for(interval);
                                 return sink.write(body->data() + offset, 1);
                               });
      return true;
    }
    case FaultAction::kClose:
    case FaultAction::kTruncate: {
      res.status = fault.status;
      auto body = std::make_shared<std::string>(fault.body.empty() ? std::string(64, ' ') : fault.body);
      bool truncate = fault.action == FaultAction::kTruncate;
      // The body length is announced in full; the provider then stops early,
      // so the server drops the connection mid-answer.
      res.set_content_provider(body->size(), fault.content_type.c_str(),
                               [body, truncate](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                                 // kClose sends nothing. kTruncate writes half the body on the
                                 // first call (at least one byte: 32 of 64) and returns false on
                                 // the next call, when offset is above 0.
                                 if (!truncate || offset > 0) return false;
                                 sink.write(body->data(), std::max<std::size_t>(1, body->size() / 2));
                                 return true;
                               });
      return true;
    }
  }
  return false;
}

std::optional<nlohmann::json> requireBearer(const RouteContext& context, const httplib::Request& req,
                                            httplib::Response& res) {
  // On failure a 401 has already been written, and the caller must not answer again.
  auto claims = context.tokens.CheckBearer(req.get_header_value("Authorization"));
  if (!claims) {
    SendPlatformError(res, 401, "not_authorized", claims.error());
    return std::nullopt;
  }
  return *claims;
}

std::string alertRegion(const httplib::Request& req) {
  std::string host = HostName(req);
  constexpr std::string_view suffix = ".localhost";
  // "eu-de.localhost" gives "eu-de"; "localhost" or ".localhost" alone gives "", because the name
  // must be longer than the suffix.
  if (host.size() <= suffix.size() || !host.ends_with(suffix)) return "";
  return host.substr(0, host.size() - suffix.size());
}

void route(const RouteContext& context, const httplib::Request& req, httplib::Response& res) {
  std::string region = alertRegion(req);
  // Checked first, so on a region host every method and path goes to the alerts handler, even
  // "/identity/token". "/api/alerts" on a plain host passes an empty region.
  if (!region.empty() || req.path == "/api/alerts") {
    HandleAlerts(context, region, req, res);
    return;
  }
  if (req.method == "POST" && req.path == "/identity/token") {
    HandleIamToken(context, req, res);
    return;
  }
  bool search = req.method == "POST" && req.path == "/v3/resources/search";
  bool groups = req.method == "GET" && req.path == "/v2/resource_groups";
  const bool instance = req.path.starts_with(kInstancesPrefix) && req.path.size() > kInstancesPrefix.size();
  bool update = req.method == "PATCH" && instance;
  bool read = req.method == "GET" && instance;
  // Unknown routes get 404 before any token check, so a wrong path never answers 401. The four
  // flags differ in method or path, so at most one handler runs.
  if (!search && !groups && !update && !read) {
    SendPlatformError(res, 404, "not_found", "No route for " + req.method + " " + req.path);
    return;
  }
  auto claims = requireBearer(context, req, res);
  if (!claims) return;
  if (search) HandleSearch(context, *claims, req, res);
  if (groups) HandleResourceGroups(context, *claims, req, res);
  // The id is everything after the prefix, slashes included.
  if (update) HandleInstanceUpdate(context, *claims, req.path.substr(kInstancesPrefix.size()), req, res);
  if (read) HandleInstanceRead(context, *claims, req.path.substr(kInstancesPrefix.size()), res);
}

}  // namespace

std::string HostName(const httplib::Request& req) {
  std::string host = lower(req.get_header_value("Host"));
  // "[::1]:8443" gives "[::1]", and "Example:443" gives "example".
  if (host.starts_with("[")) return host.substr(0, host.find(']') + 1);
  return host.substr(0, host.find(':'));
}

void SendJson(httplib::Response& res, int status, const nlohmann::json& body) {
  res.status = status;
  res.set_content(body.dump(), "application/json");
}

void SendPlatformError(httplib::Response& res, int status, const std::string& code, const std::string& message) {
  SendJson(res, status,
           {{"errors", {{{"code", code}, {"message", message}, {"more_info", ""}}}},
            {"trace", RandomHex(16)},
            {"status_code", status}});
}

void Dispatch(const RouteContext& context, const httplib::Request& req, httplib::Response& res) {
  // Admin requests are neither logged nor subject to faults.
  if (req.path.starts_with(kAdminPrefix)) {
    HandleAdmin(context, req, res);
    return;
  }
  // Logging comes before fault handling, so faulted requests are recorded as well; seq links the
  // later status update to this entry.
  std::int64_t seq = context.log.Record(describe(req));
  auto fault = context.faults.Take(req.method, HostName(req), req.path);
  if (fault) {
    const std::string authorization = req.get_header_value("Authorization");
    // The bearer echo is empty when the header has no "Bearer " prefix.
    const std::string bearer = authorization.starts_with("Bearer ") ? authorization.substr(7) : "";
    FillRequestEchoes(*fault, bearer, req.body);
  }
  // With apply, the request is first served for real, so its side effects happen. For every action
  // except kDelay, the served body and headers are then wiped and the fault's answer written over
  // them; kDelay keeps the served answer but waits after serving and adds the fault's headers.
  if (fault && fault->apply) {
    route(context, req, res);
    if (fault->action != FaultAction::kDelay) {
      // The fault's answer replaces the one the request was served with.
      res.body.clear();
      res.headers.clear();
    }
    applyFault(*fault, res);
  } else if (!fault || !applyFault(*fault, res)) {
    route(context, req, res);
  }
  // The status logged here is the final one, including any fault's.
  context.log.SetStatus(seq, res.status);
}

}  // namespace monitoring::sandbox
