/*
 * Converts the Cloud Foundry record to and from JSON through one field table, which record_codec
 * walks both to encode and to decode. Marshal goes through Document, which forces the format
 * version. Unmarshal decodes the typed members first and, only for version 3, decodes the same
 * bytes into the raw key map. Also supplies the record's defaults and the plugin repository
 * address.
 */
#include "sdk/configuration/cf_config_data.hpp"

#include <array>
#include <cstdlib>

#include "os/environment.hpp"
#include "sdk/configuration/record_codec.hpp"

namespace monitoring::sdk::configuration {
namespace {

using record_codec::F;
using C = CFConfigData;

// Each entry binds a member to its JSON key. Encoding and decoding share this table, so a member
// added here is both read and written.
const std::array kFields{
    F<C, &C::ConfigVersion>("ConfigVersion"),
    F<C, &C::Target>("Target"),
    F<C, &C::APIVersion>("APIVersion"),
    F<C, &C::AuthorizationEndpoint>("AuthorizationEndpoint"),
    F<C, &C::LoggregatorEndpoint>("LoggregatorEndpoint"),
    F<C, &C::DopplerEndpoint>("DopplerEndpoint"),
    F<C, &C::UaaEndpoint>("UaaEndpoint"),
    F<C, &C::RoutingAPIEndpoint>("RoutingAPIEndpoint"),
    F<C, &C::LoginAt>("LoginAt"),
    F<C, &C::AccessToken>("AccessToken"),
    F<C, &C::RefreshToken>("RefreshToken"),
    F<C, &C::UAAOAuthClient>("UAAOAuthClient"),
    F<C, &C::UAAOAuthClientSecret>("UAAOAuthClientSecret"),
    F<C, &C::SSHOAuthClient>("SSHOAuthClient"),
    F<C, &C::OrganizationFields>("OrganizationFields"),
    F<C, &C::SpaceFields>("SpaceFields"),
    F<C, &C::SSLDisabled>("SSLDisabled"),
    F<C, &C::AsyncTimeout>("AsyncTimeout"),
    F<C, &C::Trace>("Trace"),
    F<C, &C::ColorEnabled>("ColorEnabled"),
    F<C, &C::Locale>("Locale"),
    F<C, &C::PluginRepos>("PluginRepos"),
    F<C, &C::MinCLIVersion>("MinCLIVersion"),
    F<C, &C::MinRecommendedCLIVersion>("MinRecommendedCLIVersion"),
};

}  // namespace

Result<nlohmann::ordered_json> CFConfigData::Document() const {
  auto doc = record_codec::EncodeObject<C>(*this, kFields);
  // Overwrites whatever ConfigVersion held, for example 0 on a fresh record, so every document
  // written carries 3. A failed encode passes its error through.
  if (doc) (*doc)["ConfigVersion"] = kCFConfigVersion;
  return doc;
}

Result<std::string> CFConfigData::Marshal() const {
  auto doc = Document();
  if (!doc) return std::unexpected(doc.error());
  return ConfigText(*doc);
}

Status CFConfigData::Unmarshal(std::string_view bytes) {
  auto doc = record_codec::ParseDocument(bytes);
  if (!doc) return std::unexpected(doc.error());
  if (auto s = record_codec::DecodeObject<C>(*this, *doc, kFields, "CFConfigData"); !s) return s;
  // A version 2 file decodes without error, then is reset. Success is returned with an empty
  // record, and raw is never filled.
  if (ConfigVersion != kCFConfigVersion) {
    // Another format version: nothing of it is trusted, not even our defaults.
    *this = CFConfigData{};
    return {};
  }
  // The key map decodes the same bytes a second time, keeping numbers as written.
  return raw.Unmarshal(bytes);
}

CFConfigData NewCFConfigData() {
  CFConfigData data;
  data.UAAOAuthClient = "cf";
  return data;
}

std::string CFCommunityPluginRepoURL() {
  const char* url = os::Getenv("MONITORING_CF_PLUGIN_REPO_URL");
  // An empty variable counts as unset, so MONITORING_CF_PLUGIN_REPO_URL="" still yields the
  // default address.
  return url != nullptr && *url != '\0' ? url : "https://plugins.cloudfoundry.org";
}

}  // namespace monitoring::sdk::configuration
