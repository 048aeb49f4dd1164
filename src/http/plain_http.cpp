#include "http/plain_http.hpp"

#include <curl/curl.h>

#include <memory>

#include "text/visible.hpp"

namespace monitoring::http {
namespace {

struct URLDeleter {
  void operator()(CURLU* url) const { curl_url_cleanup(url); }
};

// Folds ASCII letters only and compares every other byte as it is, so the lengths must match
// first.
bool equalFold(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// "127.x.y.z" with four decimal numbers of at most 255.
bool isLoopbackIPv4(std::string_view host) {
  int parts = 0;
  while (true) {
    const std::size_t dot = host.find('.');
    const std::string_view part = host.substr(0, dot);
    if (part.empty() || part.size() > 3 || part.find_first_not_of("0123456789") != std::string_view::npos) return false;
    const int value = std::stoi(std::string(part));
    if (value > 255 || (parts == 0 && value != 127)) return false;
    ++parts;
    if (dot == std::string_view::npos) break;
    host.remove_prefix(dot + 1);
  }
  return parts == 4;
}

// One part of a URL as libcurl reads it, which is what it will connect to.
std::optional<std::string> part(CURLU* url, CURLUPart which) {
  char* value = nullptr;
  if (curl_url_get(url, which, &value, 0) != CURLUE_OK || value == nullptr) return std::nullopt;
  std::string out(value);
  curl_free(value);
  return out;
}

}  // namespace

bool IsLoopbackHost(std::string_view host) {
  constexpr std::string_view kLocal = ".localhost";
  // The host must be longer than ".localhost", so "a.localhost" is loopback but ".localhost" alone
  // is not.
  return equalFold(host, "localhost") || equalFold(host, "[::1]") || isLoopbackIPv4(host) ||
         (host.size() > kLocal.size() && equalFold(host.substr(host.size() - kLocal.size()), kLocal));
}

std::optional<Error> RefusePlainHTTP(const std::string& url) {
  std::unique_ptr<CURLU, URLDeleter> parsed(curl_url());
  // A URL libcurl cannot read is refused by the transfer itself, before it
  // connects.
  if (!parsed || curl_url_set(parsed.get(), CURLUPART_URL, url.c_str(),
                              CURLU_GUESS_SCHEME | CURLU_NON_SUPPORT_SCHEME) != CURLUE_OK) {
    return std::nullopt;
  }
  const auto scheme = part(parsed.get(), CURLUPART_SCHEME);
  const auto host = part(parsed.get(), CURLUPART_HOST);
  // A URL whose scheme is not http in any letter case, which has no host, or which stays on
  // loopback is left to the transfer.
  if (!scheme || !host || !equalFold(*scheme, "http") || IsLoopbackHost(*host)) return std::nullopt;
  const auto port = part(parsed.get(), CURLUPART_PORT);
  // The host and port come from the URL, so they are made visible before they go into the text.
  PlainHTTPRefusal refusal{"http://" + text::Visible(*host) + (port ? ":" + text::Visible(*port) : "")};
  std::string text = "the request to " + refusal.address +
                     " was not sent: credentials go only over https:// (plain http:// only to this computer)";
  return Error(std::move(text), ErrorKind::Validation, std::move(refusal));
}

const PlainHTTPRefusal* AsPlainHTTPRefusal(const Error& error) {
  return std::any_cast<PlainHTTPRefusal>(&error.payload);
}

}  // namespace monitoring::http
