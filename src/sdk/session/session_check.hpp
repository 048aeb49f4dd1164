#pragma once
// The one session entry of a run: before a command's action runs, is the
// host's session fresh, was it renewed (and saved, or not), must the user log
// in, or did the renewal fail? What each answer shows is the caller's.

#include <memory>
#include <string>

#include "base/error.hpp"
#include "http/http.hpp"
#include "sdk/session/renewal.hpp"
#include "sdk/session/renewed_save.hpp"

namespace monitoring::sdk::session {

// The host's session as a run reads it, with the host settings read beside
// it (the configuration repository is one). Every value is the host file's
// own: what the environment overrides is the settings reader's to decide.
class HostSession : public IAMSessionStore {
 public:
  // An IAM or a Cloud Foundry access token is stored.
  virtual bool IsLoggedIn() = 0;
  virtual std::string IAMEndpoint() = 0;
  virtual int HTTPTimeout() = 0;
  virtual std::string Trace() = 0;
};

// How a run renews the session, from its settings.
struct RenewalSettings {
  // IAM_ENDPOINT: when non-empty, the token service's endpoint instead of
  // the host's IAMEndpoint.
  std::string Endpoint;
  // MONITORING_IAM_CLIENT_SECRET: when non-empty, the client secret sent
  // instead of the built-in one. Never printed or logged.
  std::string ClientSecret;
};

// Renews the host's IAM session (RenewIAMSession) at the endpoint the
// settings name, else at the host's; with neither, fails with "IAM endpoint
// is not set" and sends nothing.
Result<RenewedToken> RenewHostSession(HostSession& session, const RenewalSettings& settings,
                                      const std::shared_ptr<http::Transport>& transport);

// What the session check found.
struct SessionCheck {
  enum class State {
    Fresh,          // logged in, and the access token is good for ten minutes more
    Renewed,        // the access token was renewed: the command runs on the new one
    LoginRequired,  // the command must not run before `corvancloud login`
    Failed,         // the renewal failed; the stored login is as good as it was
  };
  State state = State::Fresh;
  // Renewed: empty when the host file holds the session the run goes on
  // with, else why the new tokens could not be saved there.
  std::string notSaved;
  // LoginRequired: the token service refused the stored login. Otherwise
  // there is none: never logged in, or the session ended (a logout, a login
  // of someone else) while the token was renewed.
  bool refused = false;
  // LoginRequired after a renewal, and Failed: the renewal's error.
  Error error;
};

// Not logged in: LoginRequired. An access token that does not expire within
// ten minutes (IsTokenExpired): Fresh, and nothing is sent. Otherwise the
// session is renewed on `transport` (RenewHostSession): Renewed; the session
// ended meanwhile, or the service refused the stored refresh token
// (authentication::IsRefusal): LoginRequired; any other failure (the service
// unreachable or answering nonsense, no endpoint): Failed.
SessionCheck CheckSession(HostSession& session, const RenewalSettings& settings,
                          const std::shared_ptr<http::Transport>& transport);

}  // namespace monitoring::sdk::session
