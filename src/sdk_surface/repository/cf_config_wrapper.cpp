/*
 * Wraps the Cloud Foundry record `cf_` behind the CFConfig interface. Most getters are one `Get`
 * of a single field and most setters one `Set`. The two token setters go through `SetKeepingKeys`,
 * which is given the field's key name as a string next to its member pointer. The `Has*` checks
 * and the clearing methods each run one `read` or `write` over the whole record. Identity comes
 * from decoding the stored UAA token on every call. `UnsetAPI` also writes to the host record
 * `qv_`.
 */
#include "sdk/repository/file_access.hpp"
#include "sdk_surface/session/uaa_claims.hpp"
#include "sdk_surface/repository/full_repository.hpp"

namespace monitoring::sdk::configuration {

using file_access::Get;
using file_access::Set;
using file_access::SetKeepingKeys;
using C = CFConfigData;

// Method names and field names differ in several places (APIEndpoint reads Target, UAAToken reads
// AccessToken), so renaming a record field means following the member pointer, not the method
// name.
std::string cfConfigWrapper::APIEndpoint() { return Get(*cf_, &C::Target); }
std::string cfConfigWrapper::APIVersion() { return Get(*cf_, &C::APIVersion); }
std::string cfConfigWrapper::AuthenticationEndpoint() { return Get(*cf_, &C::AuthorizationEndpoint); }
OrganizationFields cfConfigWrapper::CurrentOrganization() { return Get(*cf_, &C::OrganizationFields); }
SpaceFields cfConfigWrapper::CurrentSpace() { return Get(*cf_, &C::SpaceFields); }
std::string cfConfigWrapper::DopplerEndpoint() { return Get(*cf_, &C::DopplerEndpoint); }
std::string cfConfigWrapper::LoggregatorEndpoint() { return Get(*cf_, &C::LoggregatorEndpoint); }
Time cfConfigWrapper::LoginAt() { return Get(*cf_, &C::LoginAt); }
std::string cfConfigWrapper::MinCFCLIVersion() { return Get(*cf_, &C::MinCLIVersion); }
std::string cfConfigWrapper::MinRecommendedCFCLIVersion() { return Get(*cf_, &C::MinRecommendedCLIVersion); }
std::string cfConfigWrapper::RoutingAPIEndpoint() { return Get(*cf_, &C::RoutingAPIEndpoint); }
std::string cfConfigWrapper::SSHOAuthClient() { return Get(*cf_, &C::SSHOAuthClient); }
std::string cfConfigWrapper::UAAEndpoint() { return Get(*cf_, &C::UaaEndpoint); }
std::string cfConfigWrapper::UAARefreshToken() { return Get(*cf_, &C::RefreshToken); }
std::string cfConfigWrapper::UAAToken() { return Get(*cf_, &C::AccessToken); }

// Each setter is one `Set` of one field. Nothing here checks or normalises the value, so an empty
// string is stored as empty.
void cfConfigWrapper::SetAPIEndpoint(const std::string& v) { Set(*cf_, &C::Target, v); }
void cfConfigWrapper::SetAPIVersion(const std::string& v) { Set(*cf_, &C::APIVersion, v); }
void cfConfigWrapper::SetAuthenticationEndpoint(const std::string& v) { Set(*cf_, &C::AuthorizationEndpoint, v); }
void cfConfigWrapper::SetDopplerEndpoint(const std::string& v) { Set(*cf_, &C::DopplerEndpoint, v); }
void cfConfigWrapper::SetLoggregatorEndpoint(const std::string& v) { Set(*cf_, &C::LoggregatorEndpoint, v); }
void cfConfigWrapper::SetLoginAt(const Time& v) { Set(*cf_, &C::LoginAt, v); }
void cfConfigWrapper::SetMinCFCLIVersion(const std::string& v) { Set(*cf_, &C::MinCLIVersion, v); }
void cfConfigWrapper::SetMinRecommendedCFCLIVersion(const std::string& v) {
  Set(*cf_, &C::MinRecommendedCLIVersion, v);
}
void cfConfigWrapper::SetOrganization(const OrganizationFields& v) { Set(*cf_, &C::OrganizationFields, v); }
void cfConfigWrapper::SetRoutingAPIEndpoint(const std::string& v) { Set(*cf_, &C::RoutingAPIEndpoint, v); }
void cfConfigWrapper::SetSSHOAuthClient(const std::string& v) { Set(*cf_, &C::SSHOAuthClient, v); }
void cfConfigWrapper::SetSpace(const SpaceFields& v) { Set(*cf_, &C::SpaceFields, v); }
void cfConfigWrapper::SetUAAEndpoint(const std::string& v) { Set(*cf_, &C::UaaEndpoint, v); }
// These four have no getter on this side. fullRepository calls them right after it writes the same
// setting to the host file.
void cfConfigWrapper::SetColorEnabled(const std::string& v) { Set(*cf_, &C::ColorEnabled, v); }
void cfConfigWrapper::SetSSLDisabled(bool v) { Set(*cf_, &C::SSLDisabled, v); }
void cfConfigWrapper::SetLocale(const std::string& v) { Set(*cf_, &C::Locale, v); }
void cfConfigWrapper::SetTrace(const std::string& v) { Set(*cf_, &C::Trace, v); }

// "AccessToken" names the key that `SetKeepingKeys` is given together with `&C::AccessToken`. The
// string and the member pointer must name the same field.
void cfConfigWrapper::SetUAAToken(const std::string& v) { SetKeepingKeys(*cf_, &C::AccessToken, "AccessToken", v); }
session::StoredRenewal cfConfigWrapper::StoreRenewedUAATokens(const std::string& renewedFrom, const std::string& token,
                                                     const std::string& refreshToken) {
  // Both token fields are passed with their key names, together with `renewedFrom`.
  // `session::SameUAAUser` is the comparison `StoreRenewed` is handed, and its result is returned
  // unchanged.
  return session::StoreRenewed(*cf_, &C::AccessToken, "AccessToken", &C::RefreshToken, "RefreshToken",
                                   renewedFrom, token, refreshToken, session::SameUAAUser);
}
void cfConfigWrapper::SetUAARefreshToken(const std::string& v) {
  SetKeepingKeys(*cf_, &C::RefreshToken, "RefreshToken", v);
}

// Both fields are tested inside one `read`, so they come from the same state of the record. A
// Target without an APIVersion counts as not set.
bool cfConfigWrapper::HasAPIEndpoint() {
  return cf_->read([](const C& d) { return !d.APIVersion.empty() && !d.Target.empty(); });
}
bool cfConfigWrapper::HasTargetedOrganization() {
  // A GUID without a Name, or a Name without a GUID, counts as no targeted organization.
  return cf_->read([](const C& d) { return !d.OrganizationFields.GUID.empty() && !d.OrganizationFields.Name.empty(); });
}
bool cfConfigWrapper::HasTargetedSpace() {
  return cf_->read([](const C& d) { return !d.SpaceFields.GUID.empty() && !d.SpaceFields.Name.empty(); });
}
// Only tests that a token is stored. Nothing here checks whether the token is still valid.
bool cfConfigWrapper::IsLoggedIn() { return !UAAToken().empty(); }

// Each of these three reads the token and decodes it again. Reading email, GUID and name together
// decodes the token three times.
std::string cfConfigWrapper::UserEmail() { return session::NewUAATokenInfo(UAAToken()).Email; }
std::string cfConfigWrapper::UserGUID() { return session::NewUAATokenInfo(UAAToken()).UserGUID; }
std::string cfConfigWrapper::Username() { return session::NewUAATokenInfo(UAAToken()).Username; }

// One write clears the tokens, the targeted org and space, and the login time. The endpoints are
// left alone, so the API target survives this.
void cfConfigWrapper::ClearSession() {
  cf_->write([](C& d) {
    d.AccessToken.clear();
    d.RefreshToken.clear();
    d.OrganizationFields = {};
    d.SpaceFields = {};
    d.LoginAt = Time{};
  });
}

// Endpoints and APIVersion are cleared in one write. SSHOAuthClient, the CLI version minimums and
// the shared settings are kept.
void cfConfigWrapper::UnsetAPI() {
  cf_->write([](C& d) {
    d.APIVersion.clear();
    d.Target.clear();
    d.AuthorizationEndpoint.clear();
    d.UaaEndpoint.clear();
    d.RoutingAPIEndpoint.clear();
    d.LoggregatorEndpoint.clear();
    d.DopplerEndpoint.clear();
  });
  // Then two more writes, one each, to the host record's CFEE fields. When
  // fullRepository::UnsetAPI calls this, those two fields have already been cleared there and are
  // written once more.
  Set(*qv_, &QVConfigData::CFEEEnvID, std::string());
  Set(*qv_, &QVConfigData::CFEETargeted, false);
}

}  // namespace monitoring::sdk::configuration
