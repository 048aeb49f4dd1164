#pragma once
// Field-by-member-pointer access to a configuration file object, so that each
// plain getter and setter of the repository is one line. Internal.

#include <string>
#include <utility>

#include "sdk/configuration/config_file.hpp"
#include "sdk/configuration/read_writer.hpp"

namespace monitoring::sdk::configuration::file_access {

template <class Data, class T>
T Get(ConfigFile<Data>& file, T Data::*member) {
  return file.read([member](const Data& d) { return d.*member; });
}

// One typed write of one field. (The change runs twice: on the record in
// memory and on the file as it is on disk, so the value is copied.)
template <class Data, class T, class V>
void Set(ConfigFile<Data>& file, T Data::*member, const V& value) {
  file.write([&](Data& d) { d.*member = value; });
}

// One key-preserving write: the field and the same key of the key map.
template <class Data>
void SetKeepingKeys(ConfigFile<Data>& file, std::string Data::*member, const char* key, const std::string& value) {
  file.writeRaw([&](Data& d) {
    d.*member = value;
    d.raw.values[key] = value;
  });
}

// A renewed pair of tokens, stored in one key-preserving save onto the login
// it was renewed from (see RenewedSession). The two members and keys name the
// access and the refresh token of the file; sameLogin(storedToken,
// renewedToken) tells whether two access tokens belong to the same user and
// account.
template <class Data, class SameLogin>
StoredRenewal StoreRenewed(ConfigFile<Data>& file, std::string Data::*token, const char* tokenKey,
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

}  // namespace monitoring::sdk::configuration::file_access
