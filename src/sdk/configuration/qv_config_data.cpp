/*
 * Encodes and decodes the host configuration record through one field table that pairs each member
 * with its JSON key, in the order the file lists them. Marshal builds the ordered document and
 * renders it as configuration text. Unmarshal decodes the typed fields, then fills the key map
 * from the same bytes, so keys the record does not know are kept.
 */
#include "sdk/configuration/qv_config_data.hpp"

#include <array>

#include "sdk/configuration/record_codec.hpp"

namespace monitoring::sdk::configuration {
namespace {

using record_codec::F;
using Q = QVConfigData;

// The table order is the key order of written files; a member without an entry here is neither
// written nor read.
const std::array kFields{
    F<Q, &Q::APIEndpoint>("APIEndpoint"),
    F<Q, &Q::ConsoleEndpoint>("ConsoleEndpoint"),
    F<Q, &Q::CloudType>("CloudType"),
    F<Q, &Q::CloudName>("CloudName"),
    F<Q, &Q::Region>("Region"),
    F<Q, &Q::RegionID>("RegionID"),
    F<Q, &Q::IAMEndpoint>("IAMEndpoint"),
    F<Q, &Q::IAMToken>("IAMToken"),
    F<Q, &Q::IAMRefreshToken>("IAMRefreshToken"),
    F<Q, &Q::Account>("Account"),
    F<Q, &Q::ResourceGroup>("ResourceGroup"),
    F<Q, &Q::LoginAt>("LoginAt"),
    F<Q, &Q::CFEETargeted>("CFEETargeted"),
    F<Q, &Q::CFEEEnvID>("CFEEEnvID"),
    F<Q, &Q::PluginRepos>("PluginRepos"),
    F<Q, &Q::SSLDisabled>("SSLDisabled"),
    F<Q, &Q::Locale>("Locale"),
    F<Q, &Q::Trace>("Trace"),
    F<Q, &Q::ColorEnabled>("ColorEnabled"),
    F<Q, &Q::HTTPTimeout>("HTTPTimeout"),
    F<Q, &Q::CLIInfoEndpoint>("CLIInfoEndpoint"),
    F<Q, &Q::CheckCLIVersionDisabled>("CheckCLIVersionDisabled"),
    F<Q, &Q::UsageStatsDisabled>("UsageStatsDisabled"),
    F<Q, &Q::SDKVersion>("SDKVersion"),
    F<Q, &Q::UpdateCheckInterval>("UpdateCheckInterval"),
    F<Q, &Q::UpdateRetryCheckInterval>("UpdateRetryCheckInterval"),
    F<Q, &Q::UpdateNotificationInterval>("UpdateNotificationInterval"),
};

}  // namespace

Result<nlohmann::ordered_json> QVConfigData::Document() const { return record_codec::EncodeObject<Q>(*this, kFields); }

Result<std::string> QVConfigData::Marshal() const {
  auto doc = Document();
  if (!doc) return std::unexpected(doc.error());
  return ConfigText(*doc);
}

Status QVConfigData::Unmarshal(std::string_view bytes) {
  auto doc = record_codec::ParseDocument(bytes);
  if (!doc) return std::unexpected(doc.error());
  // A decode error returns before the key map is touched, so raw keeps its earlier content.
  if (auto s = record_codec::DecodeObject<Q>(*this, *doc, kFields, "QVConfigData"); !s) return s;
  // The key map decodes the same bytes a second time, keeping numbers as written.
  return raw.Unmarshal(bytes);
}

QVConfigData NewQVConfigData() { return QVConfigData{}; }

}  // namespace monitoring::sdk::configuration
