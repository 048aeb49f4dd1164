/*
 * Builds the Decode error for an answer that is not the expected document, putting its host,
 * status and content type into the text and into an UnexpectedAnswer payload. AsUnexpectedAnswer
 * reads that payload back with any_cast, so an error carrying any other payload gives null.
 */
#include "http/unexpected_answer.hpp"

#include <any>

#include "http/http.hpp"
#include "text/ascii.hpp"
#include "text/visible.hpp"

namespace monitoring::http {
namespace {

// Trims only spaces and tabs, not other whitespace, before lowering the case.
std::string lowerTrimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text::ToLowerAscii(text);
}

}  // namespace

Error NewUnexpectedAnswerError(std::string_view url, int status, std::string contentType, std::string reason) {
  UnexpectedAnswer answer{HostOf(url), status, std::move(contentType), std::move(reason), {}};
  // The content type and the reason come from the answer: they reach the
  // terminal made visible.
  std::string text = "unexpected answer from " + text::Visible(answer.host) + ": status " + std::to_string(status) +
                     ", content type \"" + text::Visible(answer.contentType) + "\": " + text::Visible(answer.reason);
  return Error(std::move(text), ErrorKind::Decode, std::move(answer));
}

const UnexpectedAnswer* AsUnexpectedAnswer(const Error& error) {
  return std::any_cast<UnexpectedAnswer>(&error.payload);
}

bool IsJSONContentType(std::string_view contentType) {
  // Only the media type in front of any ';' counts: " Application/JSON; charset=utf-8" becomes
  // "application/json".
  const std::string type = lowerTrimmed(contentType.substr(0, contentType.find(';')));
  return type == "application/json" || (type.starts_with("application/") && type.ends_with("+json"));
}

std::string HostOf(std::string_view url) {
  if (const auto scheme = url.find("://"); scheme != std::string_view::npos) url.remove_prefix(scheme + 3);
  url = url.substr(0, url.find_first_of("/?#"));
  if (const auto at = url.rfind('@'); at != std::string_view::npos) url.remove_prefix(at + 1);
  return std::string(url);
}

std::string StatusLine(int code) {
  const std::string text = StatusText(code);
  return text.empty() ? std::to_string(code) : std::to_string(code) + " " + text;
}

}  // namespace monitoring::http
