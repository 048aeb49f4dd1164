// The session check of a run: one row per answer (fresh, renewed and saved
// or not, login required, failed), over a host session in memory and a
// token service answering from a table.
#include "sdk/session/session_check.hpp"

#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "sdk/session/token_support.hpp"
#include "support/memory_transport.hpp"

namespace monitoring::sdk::session {
namespace {

using test_support::Exchange;
using test_support::MemoryTransport;
using State = SessionCheck::State;

// The host's endpoint and the settings' endpoint differ, so the request URL shows which one was
// used.
constexpr const char* kHostEndpoint = "https://iam.host.test";
constexpr const char* kSetEndpoint = "https://iam.setting.test";

std::string tokenExpiringIn(long seconds) {
  return testing::Base64URL(R"({"alg":"none"})") + "." +
         testing::Base64URL(nlohmann::json{{"exp", std::time(nullptr) + seconds}, {"iam_id", "u"}}.dump()) + ".sig";
}

// A host session held in memory. By default it is logged in with a token that expires in 30
// seconds, close enough that a check renews it.
class MemoryHostSession final : public HostSession {
 public:
  bool loggedIn = true;
  std::string token = "Bearer " + tokenExpiringIn(30);
  std::string refresh = "rt-1";
  std::string endpoint = kHostEndpoint;
  StoredRenewal stored;

  bool IsLoggedIn() override { return loggedIn; }
  std::string IAMEndpoint() override { return endpoint; }
  int HTTPTimeout() override { return 0; }
  std::string Trace() override { return ""; }
  std::string IAMRefreshToken() override { return refresh; }
  std::string IAMToken() override { return token; }
  // Keeps the new token unless the outcome is LoggedOut, so a NotSaved row still sees the renewed
  // token in memory.
  StoredRenewal StoreRenewedIAMTokens(const std::string&, const std::string& t, const std::string& r) override {
    if (stored.outcome != RenewedSession::LoggedOut) {
      token = t;
      refresh = r;
    }
    return stored;
  }
  // Never adopts another run's session, so a refused refresh token ends as LoginRequired.
  bool AdoptStoredIAMSession(const std::string&) override { return false; }
};

TEST(CheckSession, AnswersForTheRunAndRenewsWhereTheSettingsSay) {
  const std::string renewedToken = tokenExpiringIn(3600);
  const std::string good = nlohmann::json{{"access_token", renewedToken}, {"refresh_token", "rt-2"}}.dump();
  const std::string atHost = std::string(kHostEndpoint) + "/identity/token";
  const std::string atSetting = std::string(kSetEndpoint) + "/identity/token";
  struct Case {
    const char* name;
    bool loggedIn;
    bool expiring;
    std::string hostEndpoint;
    // When given, the settings' endpoint and secret replace the host's endpoint and the built-in
    // secret.
    RenewalSettings settings;
    StoredRenewal stored;
    std::vector<Exchange> exchanges;
    State want;
    std::string wantNotSaved = "";
    bool wantRefused = false;
    std::string wantError = "";
    std::string wantAuthorization = "";  // of the renewal request, when one is sent
  };
  // With no endpoint on the host or in the settings, the check fails before sending anything. A
  // LoggedOut save turns into LoginRequired with its error, and a 400 invalid_grant sets refused.
  // The two expected Authorization values are Basic credentials, one built with the built-in
  // secret and one with other-secret.
  const Case cases[] = {
      {"not logged in: nothing is sent", false, true, kHostEndpoint, {}, {}, {}, State::LoginRequired},
      {"a token good for ten more minutes: nothing is sent", true, false, kHostEndpoint, {}, {}, {}, State::Fresh},
      {"renewed at the host's endpoint with the built-in secret", true, true, kHostEndpoint, {}, {},
       {{"POST", atHost, 200, good}}, State::Renewed, "", false, "", "Basic cXY6Yng="},
      {"the endpoint and the secret of the settings win", true, true, kHostEndpoint,
       {kSetEndpoint, "other-secret"}, {}, {{"POST", atSetting, 200, good}}, State::Renewed, "", false, "",
       "Basic cXY6b3RoZXItc2VjcmV0"},
      {"no endpoint anywhere: nothing is sent", true, true, "", {}, {}, {}, State::Failed, "", false,
       "IAM endpoint is not set"},
      {"renewed, not saved", true, true, kHostEndpoint, {}, {RenewedSession::NotSaved, "read-only file system"},
       {{"POST", atHost, 200, good}}, State::Renewed, "read-only file system"},
      {"the session ended meanwhile", true, true, kHostEndpoint, {}, {RenewedSession::LoggedOut, ""},
       {{"POST", atHost, 200, good}}, State::LoginRequired, "", false,
       "the session ended while its token was renewed"},
      {"the stored login refused", true, true, kHostEndpoint, {}, {},
       {{"POST", atHost, 400, R"({"error":"invalid_grant"})"}}, State::LoginRequired, "", true},
      {"a service that answers nonsense leaves the login as it was", true, true, kHostEndpoint, {}, {},
       {{"POST", atHost, 200, R"({"access_token":"not-a-jwt"})"}}, State::Failed, "", false,
       "the token service's answer is not usable: its access_token is not a JSON web token of three parts"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryHostSession session;
    session.loggedIn = c.loggedIn;
    // A token good for an hour replaces the 30-second default, so no renewal is due.
    if (!c.expiring) session.token = "Bearer " + tokenExpiringIn(3600);
    // Kept to show that the session's token changes only when the check renews it.
    const std::string before = session.token;
    session.endpoint = c.hostEndpoint;
    session.stored = c.stored;
    auto transport = std::make_shared<MemoryTransport>(c.exchanges);

    const SessionCheck check = CheckSession(session, c.settings, transport);

    EXPECT_EQ(check.state, c.want);
    EXPECT_EQ(check.notSaved, c.wantNotSaved);
    EXPECT_EQ(check.refused, c.wantRefused);
    if (!c.wantError.empty()) {
      EXPECT_EQ(check.error.message, c.wantError);
    }
    // Together with the request count, this shows that rows with no exchanges sent nothing and the
    // others sent exactly their scripted requests.
    EXPECT_EQ(transport->Unused(), std::vector<std::string>{});
    EXPECT_EQ(transport->Requests().size(), c.exchanges.size());
    if (!c.wantAuthorization.empty() && !transport->Requests().empty()) {
      EXPECT_EQ(http::HeaderGet(transport->Requests().front().headers, "Authorization"), c.wantAuthorization);
    }
    const bool renewedForTheRun = c.want == State::Renewed;
    // Only Renewed rows change the token. The fake does not write a LoggedOut save, and a refusal
    // or an unusable answer saves nothing, so those rows keep before.
    EXPECT_EQ(session.token, renewedForTheRun ? "Bearer " + renewedToken : before);
  }
}

}  // namespace
}  // namespace monitoring::sdk::session
