#pragma once
// Request and response dumps for the debug log, with the Authorization
// value masked.

#include <string>

#include "http/http.hpp"

namespace monitoring::core {

inline constexpr const char* kMaskedValue = "[REDACTED]";

// "GET /path?query HTTP/1.1", Host, the headers, a blank line and the body.
std::string DumpRequest(const http::Request& request);
// "HTTP/1.1 200 OK", the headers, a blank line and the body.
std::string DumpResponse(const http::Response& response);

}  // namespace monitoring::core
