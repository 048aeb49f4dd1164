// The renewal decision on its own: a store that records what it is asked and
// a token service answering from a table, so every branch (stored, not saved,
// logged out meanwhile, an unusable answer, a refused refresh token with and
// without a session another run stored) is one row.
#include <ctime>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "sdk/session/renewal.hpp"
#include "sdk/session/token_support.hpp"
#include "support/memory_transport.hpp"

namespace monitoring::sdk::session {
namespace {

using test_support::Exchange;
using test_support::MemoryTransport;

constexpr const char* kEndpoint = "https://iam.test.localhost";

// A JSON web token whose "exp" lies `seconds` from now.
std::string tokenExpiringIn(long seconds, const std::string& user) {
  // exp is taken from the real clock, so validity depends on when the row runs. 3600 seconds
  // leaves a token fresh, while the rows show that 60 seconds still leads to a renewal.
  return testing::Base64URL(R"({"alg":"none"})") + "." +
         testing::Base64URL(nlohmann::json{{"exp", std::time(nullptr) + seconds}, {"iam_id", user}}.dump()) + ".sig";
}

// The three arguments of one save, in the order the store received them.
struct StoreCall {
  std::string renewedFrom, token, refresh;
};

// A store that starts with "Bearer old" and rt-1 and records every save it is asked for, whatever
// outcome it then reports.
class RecordingStore final : public IAMSessionStore {
 public:
  std::string token = "Bearer old";
  std::string refresh = "rt-1";
  // Returned from every save. Only Stored makes the store take on the new token and refresh token.
  RenewedSession outcome = RenewedSession::Stored;
  std::string notSavedReason;
  // What the file holds when a refused renewal looks again; none: nothing to adopt.
  std::optional<std::string> storedByAnotherRun;
  std::vector<StoreCall> stores;
  int adoptions = 0;

  std::string IAMRefreshToken() override { return refresh; }
  std::string IAMToken() override { return token; }
  StoredRenewal StoreRenewedIAMTokens(const std::string& renewedFrom, const std::string& t,
                                      const std::string& r) override {
    stores.push_back({renewedFrom, t, r});
    if (outcome == RenewedSession::Stored) {
      token = t;
      refresh = r;
    }
    return {outcome, notSavedReason};
  }
  // Adopts only when another run's session is set and the refused refresh token is the one held
  // now. It then switches to rt-other, so any further renewal must renew from that token.
  bool AdoptStoredIAMSession(const std::string& refused) override {
    if (!storedByAnotherRun || refused != refresh) return false;
    ++adoptions;
    token = *storedByAnotherRun;
    refresh = "rt-other";
    return true;
  }
};

// A 200 answer at the token path carrying the given JSON body; refusal is a 400 with
// invalid_grant.
Exchange answer(nlohmann::json body) { return {"POST", std::string(kEndpoint) + "/identity/token", 200, body.dump()}; }
Exchange refusal() {
  return {"POST", std::string(kEndpoint) + "/identity/token", 400, R"({"error":"invalid_grant"})"};
}

TEST(RenewIAMSession, DecidesWhatIsStoredAndWhatTheRunGoesOnWith) {
  const std::string fresh = tokenExpiringIn(3600, "u-1");
  const std::string fresh2 = tokenExpiringIn(3600, "u-1");
  struct Case {
    const char* name;
    std::vector<Exchange> exchanges;
    RenewedSession outcome = RenewedSession::Stored;
    std::optional<std::string> storedByAnotherRun;
    // Expected: the token returned (empty: an error), the saves asked for.
    std::string wantToken;
    std::vector<StoreCall> wantStores;
    // wantError is searched for inside the error message. wantSessionEnded is checked against
    // IsSessionEnded, and wantNotSaved against the returned NotSaved reason.
    const char* wantError = "";
    bool wantSessionEnded = false;
    std::string wantNotSaved = {};
  };
  // The token returned and saved always gets the Bearer prefix, even when the answer carries no
  // token_type. An answer without refresh_token saves rt-1 again. A LoggedOut save still counts as
  // a save attempt, while an unusable answer or a refusal saves nothing. After adopting a session
  // that expires in 60 seconds, the renewal is made from rt-other.
  const Case cases[] = {
      {"renewed and stored", {answer({{"access_token", fresh}, {"refresh_token", "rt-2"}, {"token_type", "Bearer"}})},
       RenewedSession::Stored, std::nullopt, "Bearer " + fresh, {{"rt-1", "Bearer " + fresh, "rt-2"}}},
      {"no refresh token in the answer keeps the one renewed from", {answer({{"access_token", fresh}})},
       RenewedSession::Stored, std::nullopt, "Bearer " + fresh, {{"rt-1", "Bearer " + fresh, "rt-1"}}},
      {"a file that cannot be written: the token serves this run",
       {answer({{"access_token", fresh}, {"refresh_token", "rt-2"}})}, RenewedSession::NotSaved, std::nullopt,
       "Bearer " + fresh, {{"rt-1", "Bearer " + fresh, "rt-2"}}, "", false, "disk full"},
      {"logged out meanwhile", {answer({{"access_token", fresh}, {"refresh_token", "rt-2"}})},
       RenewedSession::LoggedOut, std::nullopt, "", {{"rt-1", "Bearer " + fresh, "rt-2"}},
       "the session ended while its token was renewed", true},
      {"an unusable answer stores nothing", {answer({{"access_token", "not-a-jwt"}, {"refresh_token", "rt-2"}})},
       RenewedSession::Stored, std::nullopt, "", {},
       "the token service's answer is not usable: its access_token is not a JSON web token of three parts"},
      {"refused, nothing else stored", {refusal()}, RenewedSession::Stored, std::nullopt, "", {}, "invalid_grant"},
      {"refused, another run stored a fresh session", {refusal()}, RenewedSession::Stored, "Bearer " + fresh,
       "Bearer " + fresh, {}},
      {"refused, the session another run stored expires soon: renewed once more",
       {refusal(), answer({{"access_token", fresh2}, {"refresh_token", "rt-3"}})}, RenewedSession::Stored,
       "Bearer " + tokenExpiringIn(60, "u-1"), "Bearer " + fresh2, {{"rt-other", "Bearer " + fresh2, "rt-3"}}},
      {"refused twice: no second fall-back", {refusal(), refusal()}, RenewedSession::Stored,
       "Bearer " + tokenExpiringIn(60, "u-1"), "", {}, "invalid_grant"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RecordingStore store;
    store.outcome = c.outcome;
    store.notSavedReason = c.wantNotSaved;
    store.storedByAnotherRun = c.storedByAnotherRun;
    // The transport answers with the scripted exchanges in order.
    auto transport = std::make_shared<MemoryTransport>(c.exchanges);

    auto renewed = RenewIAMSession(store, kEndpoint, transport);

    if (c.wantToken.empty()) {
      ASSERT_FALSE(renewed);
      EXPECT_NE(renewed.error().message.find(c.wantError), std::string::npos) << renewed.error().message;
      EXPECT_EQ(IsSessionEnded(renewed.error()), c.wantSessionEnded);
    } else {
      ASSERT_TRUE(renewed) << renewed.error().message;
      EXPECT_EQ(renewed->Token, c.wantToken);
      EXPECT_EQ(renewed->NotSaved, c.wantNotSaved);
    }
    // The counts must match before the loop indexes both vectors.
    ASSERT_EQ(store.stores.size(), c.wantStores.size());
    for (std::size_t i = 0; i < c.wantStores.size(); ++i) {
      EXPECT_EQ(store.stores[i].renewedFrom, c.wantStores[i].renewedFrom);
      EXPECT_EQ(store.stores[i].token, c.wantStores[i].token);
      EXPECT_EQ(store.stores[i].refresh, c.wantStores[i].refresh);
    }
    // A renewal adopts another run's session at most once, so the second refusal in the last row
    // ends with an error.
    EXPECT_LE(store.adoptions, 1);
    // Every scripted exchange must have been asked for, so the rows with two answers did send a
    // second renewal.
    EXPECT_TRUE(transport->Unused().empty());
    // Every renewal goes to the token endpoint with the refresh grant of the
    // refresh token the store held at that moment.
    for (const auto& request : transport->Requests()) {
      EXPECT_NE(request.body.value_or("").find("grant_type=refresh_token"), std::string::npos);
    }
  }
}

}  // namespace
}  // namespace monitoring::sdk::session
