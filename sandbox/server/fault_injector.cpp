/*
 * Turns JSON fault specs into Fault values and holds them for requests to use up. ParseFault fills
 * in defaults that depend on the action, then checks ranges. FaultInjector keeps faults in the
 * order added behind one mutex, and Take hands out the first fault that matches a request's
 * method, host and path, spending its skip or count. FillRequestEchoes fills the placeholders of a
 * taken copy from that request.
 */
#include "fault_injector.hpp"

namespace monitoring::sandbox {
namespace {

Result<FaultAction> parseAction(const std::string& name) {
  if (name == "respond") return FaultAction::kRespond;
  if (name == "delay") return FaultAction::kDelay;
  if (name == "close") return FaultAction::kClose;
  if (name == "truncate") return FaultAction::kTruncate;
  if (name == "non_json") return FaultAction::kNonJson;
  if (name == "drip") return FaultAction::kDrip;
  if (name == "gzip_bomb") return FaultAction::kGzipBomb;
  if (name == "huge_body") return FaultAction::kHugeBody;
  if (name == "redirect") return FaultAction::kRedirect;
  if (name == "endless_pages") return FaultAction::kEndlessPages;
  if (name == "invalid_utf8") return FaultAction::kInvalidUtf8;
  return Fail("unknown fault action \"" + name +
              "\" (respond, delay, close, truncate, non_json, drip, gzip_bomb, huge_body, redirect, endless_pages, "
              "invalid_utf8)");
}

bool pathMatches(const std::string& pattern, const std::string& path) {
  if (pattern.empty()) return true;
  if (pattern.back() == '*') return path.starts_with(std::string_view(pattern).substr(0, pattern.size() - 1));
  return pattern == path;
}

void replaceAll(std::string& text, std::string_view name, std::string_view value) {
  // The search resumes after the inserted value, so a value that itself holds the placeholder is
  // not expanded again.
  for (std::size_t at = text.find(name); at != std::string::npos; at = text.find(name, at + value.size())) {
    text.replace(at, name.size(), value);
  }
}

}  // namespace

void FillRequestEchoes(Fault& fault, std::string_view bearer, std::string_view body) {
  for (std::string* text : {&fault.body, &fault.location}) {
    replaceAll(*text, "{{request.bearer}}", bearer);
    replaceAll(*text, "{{request.body}}", body);
  }
  for (auto& header : fault.headers) {
    replaceAll(header.second, "{{request.bearer}}", bearer);
    replaceAll(header.second, "{{request.body}}", body);
  }
}

Result<Fault> ParseFault(const nlohmann::json& spec) {
  if (!spec.is_object()) return Fail("a fault is a JSON object");
  Fault fault;
  try {
    fault.method = spec.value("method", "");
    fault.path = spec.value("path", "");
    fault.host = spec.value("host", "");
    auto action = parseAction(spec.value("action", "respond"));
    if (!action) return Fail(action.error());
    fault.action = *action;
    int status = 200;
    // The default status follows the action: 500 for respond, 307 for redirect, 200 for the rest.
    if (fault.action == FaultAction::kRespond) status = 500;
    if (fault.action == FaultAction::kRedirect) status = 307;
    fault.status = spec.value("status", status);
    fault.content_type = spec.value("content_type", "application/json");
    fault.delay_ms = spec.value("delay_ms", std::int64_t{0});
    fault.remaining = spec.value("count", std::int64_t{1});
    fault.skip = spec.value("skip", std::int64_t{0});
    if (auto headers = spec.find("headers"); headers != spec.end()) {
      if (!headers->is_object()) return Fail("fault headers must be an object of texts");
      for (const auto& [name, value] : headers->items()) fault.headers.emplace_back(name, value.get<std::string>());
    }
    // Missing fields keep the struct's own defaults, e.g. an interval of 100 ms.
    fault.interval_ms = spec.value("interval_ms", fault.interval_ms);
    fault.size = spec.value("size", fault.size);
    fault.location = spec.value("location", "");
    fault.items = spec.value("items", fault.items);
    fault.apply = spec.value("apply", false);
    if (auto body = spec.find("body"); body != spec.end()) {
      // Any other JSON body is sent as its compact text: {"a": 1} becomes {"a":1}.
      fault.body = body->is_string() ? body->get<std::string>() : body->dump();
    } else if (fault.action == FaultAction::kNonJson) {
      fault.body = "<html><body>Service temporarily unavailable</body></html>";
    } else if (fault.action == FaultAction::kTruncate) {
      fault.body = R"({"items":[{"crn":"crn:v1:truncated","name":"truncated-body"}],"limit":10})";
    }
  } catch (const nlohmann::json::exception& e) {
    return Fail(std::string("fault fields have the wrong type: ") + e.what());
  }
  if (fault.status < 100 || fault.status > 599) return Fail("fault status must lie between 100 and 599");
  if (fault.delay_ms < 0 || fault.delay_ms > 600000) return Fail("fault delay_ms must lie between 0 and 600000");
  // A count of 0 is refused. A negative count is kept, and Take never spends it.
  if (fault.remaining == 0) return Fail("fault count must not be 0");
  if (fault.skip < 0) return Fail("fault skip must not be negative");
  if (fault.interval_ms < 0 || fault.interval_ms > 60000) return Fail("fault interval_ms must lie between 0 and 60000");
  if (fault.size < 0 || fault.size > (std::int64_t{64} << 30)) return Fail("fault size must lie between 0 and 64 GiB");
  if (fault.items < 1 || fault.items > 1000) return Fail("fault items must lie between 1 and 1000");
  if (fault.action == FaultAction::kRedirect && fault.location.empty()) return Fail("a redirect fault needs a location");
  return fault;
}

void FaultInjector::Add(Fault fault) {
  std::lock_guard lock(mutex_);
  // Appended, so a fault added earlier wins over later ones that match the same request.
  faults_.push_back(std::move(fault));
}

void FaultInjector::Clear() {
  std::lock_guard lock(mutex_);
  faults_.clear();
}

std::optional<Fault> FaultInjector::Take(const std::string& method, const std::string& host,
                                         const std::string& path) {
  std::lock_guard lock(mutex_);
  // Faults are tried in the order added, and an empty method or host matches anything.
  for (auto it = faults_.begin(); it != faults_.end(); ++it) {
    if ((!it->method.empty() && it->method != method) || (!it->host.empty() && it->host != host) ||
        !pathMatches(it->path, path)) {
      continue;
    }
    // The first match with skips left spends one, and the request is served normally. Later faults
    // are not consulted for that request.
    if (it->skip > 0) {
      --it->skip;
      return std::nullopt;
    }
    // Copied before erasing, since erase invalidates it. With count 2 and skip 1, the first
    // matching request passes, the next two get the fault, and then it is gone. A negative count
    // never reaches zero, so that fault stays.
    Fault taken = *it;
    if (it->remaining > 0 && --it->remaining == 0) faults_.erase(it);
    return taken;
  }
  return std::nullopt;
}

}  // namespace monitoring::sandbox
