#pragma once
// Storing a renewed session: the new access and refresh token go into the
// host file in one key-preserving save, and only onto the login they were
// renewed from. The file is read again just before the save and judged as it
// is then, because the host (a logout, a login of someone else) and other
// runs of this plugin write the same file while a renewal is under way.

#include <string>

#include "sdk/configuration/config_file.hpp"

namespace monitoring::sdk::session {

// What became of a renewed session when it was stored (StoreRenewedIAMTokens,
// StoreRenewedUAATokens).
enum class RenewedSession {
  // The file still held the login the renewal started from: both tokens
  // were written in one save, every other key as the file holds it.
  Stored,
  // The file holds another session of the same user and account now (another
  // run renewed first, or the user logged in again): nothing was written and
  // the new token serves this run only.
  UsedForThisRun,
  // The file holds no login of that user and account any more (the user
  // logged out, or in as someone else): nothing was written and the run must
  // stop as not logged in.
  LoggedOut,
  // The file still names the same user and account, but could not be
  // written (a read-only directory, a full disk or file size limit, or a
  // file that kept changing under other writers): the new token serves this
  // run only and the next run renews again.
  NotSaved,
};

// The outcome of storing a renewed session, and for NotSaved why the save
// failed.
struct StoredRenewal {
  RenewedSession outcome = RenewedSession::Stored;
  std::string notSavedReason;
};

// The IAM side of the host session, as a renewal reads and writes it (the
// configuration repository is one).
class IAMSessionStore {
 public:
  virtual ~IAMSessionStore() = default;
  virtual std::string IAMRefreshToken() = 0;
  virtual std::string IAMToken() = 0;
  // Stores a renewed IAM session onto the login it was renewed from:
  // renewedFrom is the refresh token the renewal used. The file is read
  // again just before the save and judged as it is then (RenewedSession).
  virtual StoredRenewal StoreRenewedIAMTokens(const std::string& renewedFrom, const std::string& token,
                                              const std::string& refreshToken) = 0;
  // After the token service refused the refresh token `refused`: reads the
  // file again, and when it now holds another refresh token of the same user
  // and account (a run that renewed first, from a service that rotates
  // refresh tokens), takes that session for this run (in memory; the file
  // already holds it) and answers true.
  virtual bool AdoptStoredIAMSession(const std::string& refused) = 0;
};

// A renewed pair of tokens, stored in one key-preserving save onto the login
// it was renewed from (see RenewedSession). The two members and keys name the
// access and the refresh token of the file; sameLogin(storedToken,
// renewedToken) tells whether two access tokens belong to the same user and
// account.
template <class Data, class SameLogin>
StoredRenewal StoreRenewed(configuration::ConfigFile<Data>& file, std::string Data::*token, const char* tokenKey,
                           std::string Data::*refresh, const char* refreshKey, const std::string& renewedFrom,
                           const std::string& newToken, const std::string& newRefresh, SameLogin&& sameLogin) {
  auto apply = [&](Data& d) {
    d.*token = newToken;
    d.*refresh = newRefresh;
    d.raw.values[tokenKey] = newToken;
    d.raw.values[refreshKey] = newRefresh;
  };
  bool read = false;
  std::string storedToken;  // of the last reading of the file
  const auto written = file.tryWriteRawIf(
      [&](const Data& onDisk) {
        read = true;
        storedToken = onDisk.*token;
        return onDisk.*refresh == renewedFrom;
      },
      apply);
  if (written && *written) return {RenewedSession::Stored, {}};
  if (!written && !read) {
    // The file could not be read or decoded: a configuration error like any
    // other, not a save that failed.
    file.report(written.error());
    file.changeInMemory(apply);
    return {RenewedSession::NotSaved, written.error().message};
  }
  if (storedToken.empty() || !sameLogin(storedToken, newToken)) return {RenewedSession::LoggedOut, {}};
  file.changeInMemory([&](Data& d) {
    d.*token = newToken;
    d.*refresh = newRefresh;
  });
  if (!written) return {RenewedSession::NotSaved, written.error().message};
  return {RenewedSession::UsedForThisRun, {}};
}

}  // namespace monitoring::sdk::session
