/*
 * Finds a named asset in the table generated at build time and returns its loaded bytes. A missing
 * name gives a NotFound error, and a failed load passes its own error on.
 */
#include "i18n/assets.hpp"

#include "text/go_format.hpp"
#include "utils/file_path_join.hpp"

namespace monitoring::i18n {

const std::string& ResourcePath() {
  // If the join fails, the path is left empty.
  static const std::string path = utils::FilePathJoin("i18n", "locales").value_or("");
  return path;
}

Result<std::string> Asset(std::string_view name) {
  const sdk::i18n::AssetTable table(PluginAssetTable());
  const auto* entry = table.Find(sdk::i18n::AssetKey(name));
  if (entry == nullptr) return Fail(text::Format("Asset %s not found", name), ErrorKind::NotFound);
  auto loaded = sdk::i18n::AssetTable::Load(*entry);
  if (!loaded) return Fail(std::move(loaded.error()));
  return std::move(loaded->bytes);
}

}  // namespace monitoring::i18n
