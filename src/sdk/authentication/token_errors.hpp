#pragma once
// The typed refusals of the token services. Each is an Error whose kind tells
// them apart and whose payload is the record below; texts come from the
// runtime catalogue.

#include <string>

#include "base/error.hpp"

namespace monitoring::sdk::authentication {

struct InvalidTokenError {  // kind InvalidToken
  std::string Description;
};
struct RefreshTokenExpiryError {  // kind RefreshTokenExpired
  std::string Description;
};
struct InvalidGrantTypeError {  // kind InvalidGrantType
  std::string Description;
};
struct ServerError {  // kind ServerError
  int StatusCode = 0;
  std::string ErrorCode;
  std::string Description;
};
struct ExternalAuthenticationError {  // kind ExternalAuthentication
  std::string ErrorCode;
  std::string ErrorMessage;
};

Error NewInvalidTokenError(std::string description);
Error NewRefreshTokenExpiryError(std::string description);
// Defined in the SDK surface (sdk_surface/authentication/token_parts.cpp).
Error NewInvalidGrantTypeError(std::string description);
Error NewServerError(int statusCode, std::string errorCode, std::string description);
Error NewExternalAuthenticationError(std::string errorCode, std::string errorMessage);

// Whether a failed token request was the token service refusing the
// refresh token itself: its codes for an invalid or an expired refresh token,
// or an OAuth "invalid_grant". Only such a refusal means the stored login is
// spent and the user must log in again; every other answer (a wrong client
// secret, a malformed request, a 5xx, an unreadable answer) and every failure
// to get an answer does not.
bool IsRefusal(const Error& error);

}  // namespace monitoring::sdk::authentication
