/*
 * Decides at the start of a run whether the host session can be used: first the login, then the
 * token's expiry, then a renewal whose error is sorted into a state. RenewHostSession picks the
 * endpoint and passes the session itself as the IAM store to RenewIAMSession. CheckSession calls
 * it only for a token near expiry and maps its failure: an ended session and a refusal both give
 * LoginRequired, only a refusal sets refused, and anything else is Failed.
 */
#include "sdk/session/session_check.hpp"

#include "sdk/authentication/token_errors.hpp"
#include "sdk/session/expiry.hpp"

namespace monitoring::sdk::session {

Result<RenewedToken> RenewHostSession(HostSession& session, const RenewalSettings& settings,
                                      const std::shared_ptr<http::Transport>& transport) {
  // An empty settings endpoint counts as unset, so the host's endpoint is used.
  const std::string endpoint = settings.Endpoint.empty() ? session.IAMEndpoint() : settings.Endpoint;
  if (endpoint.empty()) return Fail("IAM endpoint is not set");
  return RenewIAMSession(session, endpoint, transport, settings.ClientSecret);
}

namespace {

// Leaves notSaved empty and refused false, so callers set only the fields their state needs.
SessionCheck found(SessionCheck::State state, Error error = {}) {
  SessionCheck check;
  check.state = state;
  check.error = std::move(error);
  return check;
}

}  // namespace

SessionCheck CheckSession(HostSession& session, const RenewalSettings& settings,
                          const std::shared_ptr<http::Transport>& transport) {
  using State = SessionCheck::State;
  if (!session.IsLoggedIn()) return found(State::LoginRequired);
  if (!IsTokenExpired(session.IAMToken())) return found(State::Fresh);
  auto renewed = RenewHostSession(session, settings, transport);
  if (renewed) {
    SessionCheck check = found(State::Renewed);
    check.notSaved = std::move(renewed->NotSaved);
    return check;
  }
  // Checked before IsRefusal, so a session that ended meanwhile gives LoginRequired with refused
  // left false.
  if (IsSessionEnded(renewed.error())) return found(State::LoginRequired, std::move(renewed.error()));
  // Only a refusal spends the stored login; a service that could not be
  // reached or answered nonsense leaves it as good as it was.
  if (authentication::IsRefusal(renewed.error())) {
    SessionCheck check = found(State::LoginRequired, std::move(renewed.error()));
    check.refused = true;
    return check;
  }
  return found(State::Failed, std::move(renewed.error()));
}

}  // namespace monitoring::sdk::session
