#pragma once
// Request and response dumps for the debug log, with the Authorization
// value and the secrets of URLs and bodies masked.

#include <string>

#include "core/secrets.hpp"
#include "http/http.hpp"

namespace monitoring::core {

// "GET /path?query HTTP/1.1", Host, the headers, a blank line and the body.
std::string DumpRequest(const http::Request& request);
// "HTTP/1.1 200 OK", the headers, a blank line and the body.
std::string DumpResponse(const http::Response& response);

}  // namespace monitoring::core
