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
Error NewInvalidGrantTypeError(std::string description);
Error NewServerError(int statusCode, std::string errorCode, std::string description);
Error NewExternalAuthenticationError(std::string errorCode, std::string errorMessage);

}  // namespace monitoring::sdk::authentication
