/*
 * Renders a request or response as HTTP/1.1-style text for the debug dumps. Both dumps share
 * HeaderLines for headers and maskedBody for the body, which masks by the message's own
 * Content-Type. The blank line after the headers is written even when there is no body.
 */
#include "core/dump.hpp"

#include "core/url.hpp"
#include "text/ascii.hpp"

namespace monitoring::core {
namespace {

// Masked as the HTTP trace masks them, but for the Authorization value,
// which the dumps mask whole.
std::string HeaderLines(const http::HeaderMap& headers) {
  std::string out;
  // A header with several values prints one line per value under the same name.
  for (const auto& [name, values] : headers) {
    for (const auto& value : values) {
      // The name is compared without regard to ASCII case, so "AUTHORIZATION" is masked whole too.
      out += name + ": " +
             (text::EqualFoldAscii(name, "authorization") ? std::string(kMaskedValue) : MaskHeaderValue(name, value)) +
             "\r\n";
    }
  }
  return out;
}

std::string maskedBody(const http::HeaderMap& headers, const std::string& body) {
  return MaskBodySecrets(http::HeaderGet(headers, "Content-Type"), body);
}

}  // namespace

std::string DumpRequest(const http::Request& request) {
  std::string target = "/";
  std::string host;
  // The URL is masked before it is split, so the target never carries an unmasked query; if
  // parsing fails, the target stays "/" and Host stays empty.
  if (auto url = ParseURL(MaskURL(request.url))) {
    if (!url->path.empty()) target = url->path;
    if (!url->rawQuery.empty()) target += "?" + url->rawQuery;
    auto scheme = url->prefix.find("://");
    host = scheme == std::string::npos ? url->prefix : url->prefix.substr(scheme + 3);
  }
  std::string out = request.method + " " + target + " HTTP/1.1\r\nHost: " + host + "\r\n";
  out += HeaderLines(request.headers) + "\r\n";
  if (request.body) out += maskedBody(request.headers, *request.body);
  return out;
}

std::string DumpResponse(const http::Response& response) {
  std::string reason = response.reasonPhrase.empty() ? http::StatusText(response.statusCode) : response.reasonPhrase;
  std::string out = "HTTP/1.1 " + std::to_string(response.statusCode) + " " + reason + "\r\n";
  out += HeaderLines(response.headers) + "\r\n";
  out += maskedBody(response.headers, response.body);
  return out;
}

}  // namespace monitoring::core
