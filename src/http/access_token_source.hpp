#pragma once
// Where the clients of a run get the access token they sign each request
// with. The session implements it; the platform's clients only ask. It is
// asked once per client, when the client is made, so that a token renewed
// earlier in the run is the one that goes out.

#include <string>

namespace monitoring::http {

class AccessTokenSource {
 public:
  virtual ~AccessTokenSource() = default;
  // The access token as the session holds it at this moment, without its
  // token type ("Bearer "); empty when there is none.
  virtual std::string AccessToken() = 0;
};

}  // namespace monitoring::http
