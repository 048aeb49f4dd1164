/*
 * Sits over the generated asset table: looks up and inflates catalogues by name, maps normalised
 * locale keys to asset names, and feeds a catalogue's text into the translation store.
 */
#include "sdk/i18n/resources.hpp"

#include <algorithm>

#include "sdk/i18n/translation_store.hpp"
#include "text/go_format.hpp"

namespace monitoring::sdk::i18n {
namespace {
AssetTable table() { return AssetTable(RuntimeAssetTable()); }
}  // namespace

Result<std::string> Asset(std::string_view name) { return AssetFrom(RuntimeAssetTable(), name); }

Result<std::string> AssetFrom(std::span<const EmbeddedAsset> entries, std::string_view name) {
  // AssetKey turns backslashes into "/" before the exact lookup, while both error texts keep the
  // name as the caller gave it.
  const auto* entry = AssetTable(entries).Find(AssetKey(name));
  if (entry == nullptr) return Fail(text::Format("Asset %s not found", name), ErrorKind::NotFound);
  auto loaded = AssetTable::Load(*entry);
  if (!loaded) {
    return Fail(text::Format("Asset %s can't read by error: %v", name, loaded.error().message), ErrorKind::Decode);
  }
  return std::move(loaded->bytes);
}

std::vector<std::string> AssetNames() { return table().Names(); }

// The asset names and the translation store spell locales alike.
std::string normalizeLocale(std::string_view name) { return StoreLocaleKey(name); }

std::map<std::string, std::string> supportedLocales() {
  std::map<std::string, std::string> locales;
  for (const auto& name : AssetNames()) {
    std::string_view base = name;
    // Strips the directory and suffix: "i18n/resources/de_DE.all.json" becomes "de_DE", keyed as
    // "de-de".
    if (auto slash = base.rfind('/'); slash != std::string_view::npos) base.remove_prefix(slash + 1);
    if (base.ends_with(".all.json")) base.remove_suffix(std::string_view(".all.json").size());
    // emplace keeps the first asset when two names normalise to the same key.
    locales.emplace(normalizeLocale(base), name);
  }
  return locales;
}

Status loadAsset(std::string_view name) {
  auto bytes = Asset(name);
  // A read failure gets the asset name prefixed; a store failure below is wrapped the same way.
  if (!bytes) return Fail(text::Format("Could not load asset '%s': %s", name, bytes.error().message));
  if (auto added = AddCatalogue(LocaleOfFileName(name), *bytes); !added) {
    return Fail(text::Format("Could not load translations '%s': %s", name, added.error().message));
  }
  return {};
}

}  // namespace monitoring::sdk::i18n
