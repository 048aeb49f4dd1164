#pragma once
// The runtime catalogue's embedded assets: ten gzip-compressed catalogues
// named "i18n/resources/<locale>.all.json".

#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.hpp"
#include "sdk/i18n/embedded_asset.hpp"

namespace monitoring::sdk::i18n {

// Defined by the source generated at build time from locales/*.all.json.
std::span<const EmbeddedAsset> RuntimeAssetTable();

// Backslashes in `name` count as "/"; the lookup is exact. Errors:
// "Asset %s not found" and "Asset %s can't read by error: %v" (name as given).
Result<std::string> Asset(std::string_view name);

// Asset over any table (the embedded one, or a test's).
Result<std::string> AssetFrom(std::span<const EmbeddedAsset> table, std::string_view name);

// Every asset name, in no particular order.
std::vector<std::string> AssetNames();

// Lower case with every "_" written as "-" (de_DE -> de-de).
std::string normalizeLocale(std::string_view name);

// Normalised locale -> asset name, built anew on every call.
std::map<std::string, std::string> supportedLocales();

// Loads one catalogue into the translation store. Failures can only come
// from damaged embedded data: "Could not load asset '%s': %s" and
// "Could not load translations '%s': %s".
Status loadAsset(std::string_view name);

}  // namespace monitoring::sdk::i18n
