#pragma once
// A success status whose body is not the document the caller asked for: an
// HTML page of a proxy or captive portal, JSON of another shape, an empty
// body. Such an answer is a failure, never an empty result, and its report
// names the host, the status and the content type, which is what a user needs
// to see who answered instead of the service.

#include <any>
#include <string>
#include <string_view>

#include "base/error.hpp"

namespace monitoring::http {

struct UnexpectedAnswer {
  std::string host;         // the URL's host and port
  int status = 0;
  std::string contentType;  // as received, may be empty
  std::string reason;       // what was wrong, in the decoder's words
  std::any response;        // the caller's own record of the answer, if it keeps one
};

// Error of kind Decode carrying the record; its text is English and
// complete, so callers without a catalogue can show it as it is.
Error NewUnexpectedAnswerError(std::string_view url, int status, std::string contentType, std::string reason);
// The record inside an error, or null when it carries none.
const UnexpectedAnswer* AsUnexpectedAnswer(const Error& error);

// "application/json" or "application/<anything>+json", parameters and letter
// case aside.
bool IsJSONContentType(std::string_view contentType);

// The host and port of a URL ("https://user@h:1/p" -> "h:1").
std::string HostOf(std::string_view url);

// "502 Bad Gateway"; only the number when the code has no standard phrase.
std::string StatusLine(int code);

}  // namespace monitoring::http
