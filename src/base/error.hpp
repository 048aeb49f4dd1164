#pragma once
// Errors are values: every operation that can fail returns Result<T> (an
// std::expected) and nothing is thrown across a module boundary.

#include <any>
#include <expected>
#include <string>
#include <utility>

namespace monitoring {

// What kind of failure an Error is, for callers that react to more than its
// text. Shared by every module: append new kinds at the end, never reorder.
enum class ErrorKind {
  Generic,
  Config,          // a configuration file could not be read, decoded or written
  Usage,           // wrong flags or arguments
  Io,              // file system or stream failure
  Network,         // the transport could not reach the peer or lost it
  Timeout,         // a request ran past its overall time limit
  Certificate,     // TLS certificate verification failed
  Canceled,        // the caller's context was cancelled
  HttpStatus,      // the service answered with an error status (payload: the response record)
  Decode,          // a body, token or file did not decode
  Validation,      // an option record failed its checks
  Authentication,  // the authenticator refused or could not add credentials
  InvalidToken,             // token service: invalid or unknown token
  RefreshTokenExpired,      // token service: the refresh token expired
  ExternalAuthentication,   // token service: external authentication failed
  ServerError,              // token service: any other refusal
  InvalidType,     // a stored value has the wrong type for the getter
  NotFound,
  EmptyResponseBody,
  InvalidGrantType,         // token service: the grant type was refused
};

struct Error {
  std::string message;
  ErrorKind kind = ErrorKind::Generic;
  // Extra data for callers that need it, e.g. the response record of a failed
  // service call or the typed error of a token service. May be empty.
  std::any payload;

  Error() = default;
  explicit Error(std::string msg, ErrorKind k = ErrorKind::Generic, std::any p = {})
      : message(std::move(msg)), kind(k), payload(std::move(p)) {}

  const std::string& what() const noexcept { return message; }
  bool is(ErrorKind k) const noexcept { return kind == k; }
};

template <class T>
using Result = std::expected<T, Error>;
using Status = std::expected<void, Error>;

inline std::unexpected<Error> Fail(std::string message, ErrorKind kind = ErrorKind::Generic,
                                   std::any payload = {}) {
  return std::unexpected<Error>(Error(std::move(message), kind, std::move(payload)));
}
inline std::unexpected<Error> Fail(Error error) { return std::unexpected<Error>(std::move(error)); }

}  // namespace monitoring
