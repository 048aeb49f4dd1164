#pragma once
// The plugin catalogue's embedded assets: ten gzip-compressed catalogues
// named "i18n/locales/<locale>.all.json".

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.hpp"
#include "sdk/i18n/embedded_asset.hpp"

namespace monitoring::i18n {

// Defined by the source generated at build time from locales/*.all.json.
std::span<const sdk::i18n::EmbeddedAsset> PluginAssetTable();

// The directory of the assets, FilePathJoin("i18n", "locales"): i18n\locales.
const std::string& ResourcePath();

// Backslashes in `name` count as "/"; the lookup is exact and case-sensitive.
// Errors: "Asset %s not found" (name as given), "Read %q: %v".
Result<std::string> Asset(std::string_view name);

}  // namespace monitoring::i18n
