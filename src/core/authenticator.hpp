#pragma once
// Authenticators add credentials to an outbound request. The bearer-token
// authenticator is the only one the platform clients use.

#include <memory>
#include <string>

#include "base/error.hpp"
#include "http/http.hpp"

namespace monitoring::core {

struct DetailedResponse;

class Authenticator {
 public:
  virtual ~Authenticator() = default;
  virtual Status Authenticate(http::Request& request) = 0;
  virtual std::string AuthenticationType() const = 0;
  virtual Status Validate() const = 0;
};

// Returned by an authenticator (as the Error's payload) when a token service
// answered; the sending step hands Response back to the caller.
struct AuthenticationError {
  std::shared_ptr<DetailedResponse> Response;
  Error Err;
  const std::string& what() const { return Err.message; }
};

class BearerTokenAuthenticator final : public Authenticator {
 public:
  explicit BearerTokenAuthenticator(std::string bearerToken) : BearerToken(std::move(bearerToken)) {}
  Status Authenticate(http::Request& request) override;
  std::string AuthenticationType() const override { return "bearerToken"; }
  Status Validate() const override;

  std::string BearerToken;  // without the "Bearer " scheme prefix
};

// Checks the token before handing the authenticator out.
Result<std::shared_ptr<BearerTokenAuthenticator>> NewBearerTokenAuthenticator(std::string bearerToken);

}  // namespace monitoring::core
