// Every embedded catalogue must be valid and, within its set, carry the same
// ids as the English one with the same placeholders and command texts, so a
// translation that drops a "%s" or renames a "{{.Name}}" fails the build.

#include <algorithm>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "i18n/assets.hpp"
#include "sdk/i18n/resources.hpp"
#include "sdk/i18n/translation_store.hpp"
#include "test_paths.hpp"

namespace monitoring::i18n {
namespace {

using Catalogue = std::map<std::string, std::string>;

Catalogue parse(const std::string& name, const std::string& bytes) {
  auto messages = sdk::i18n::ParseCatalogue(bytes);
  EXPECT_TRUE(messages.has_value()) << name << ": " << (messages ? "" : messages.error().message);
  Catalogue out;
  if (!messages) return out;
  for (auto& m : *messages) {
    EXPECT_FALSE(m.translation.empty()) << name << ": " << m.id;
    EXPECT_TRUE(out.emplace(m.id, m.translation).second) << name << ": duplicate id " << m.id;
  }
  return out;
}

// The printf verbs, template actions and back-quoted command texts of a text.
std::multiset<std::string> fixedParts(const std::string& text) {
  static const std::regex parts(R"(%[sdvq]|\{\{[^}]*\}\}|`[^`]*`)");
  std::multiset<std::string> out;
  for (auto it = std::sregex_iterator(text.begin(), text.end(), parts); it != std::sregex_iterator(); ++it) {
    out.insert(it->str());
  }
  return out;
}

std::vector<std::string> ids(const Catalogue& c) {
  std::vector<std::string> out;
  for (const auto& [id, _] : c) out.push_back(id);
  return out;
}

void checkSet(const std::string& set, const std::map<std::string, Catalogue>& catalogues, std::size_t idCount) {
  SCOPED_TRACE(set);
  ASSERT_EQ(catalogues.size(), 10u);
  const auto english = std::ranges::find_if(catalogues, [](const auto& e) { return e.first.ends_with("/en_US.all.json"); });
  ASSERT_NE(english, catalogues.end());
  ASSERT_EQ(english->second.size(), idCount);
  for (const auto& [name, catalogue] : catalogues) {
    SCOPED_TRACE(name);
    EXPECT_EQ(ids(catalogue), ids(english->second));
    for (const auto& [id, text] : english->second) {
      auto it = catalogue.find(id);
      if (it == catalogue.end()) continue;
      EXPECT_EQ(fixedParts(it->second), fixedParts(text)) << id << " -> " << it->second;
    }
  }
}

TEST(CatalogueFiles, EveryLocaleMatchesEnglishInIdsAndPlaceholders) {
  std::map<std::string, Catalogue> plugin, runtime;
  for (const auto& name : sdk::i18n::AssetTable(PluginAssetTable()).Names()) {
    auto bytes = Asset(name);
    ASSERT_TRUE(bytes.has_value()) << bytes.error().message;
    plugin[name] = parse(name, *bytes);
  }
  for (const auto& name : sdk::i18n::AssetNames()) {
    auto bytes = sdk::i18n::Asset(name);
    ASSERT_TRUE(bytes.has_value()) << bytes.error().message;
    runtime[name] = parse(name, *bytes);
  }
  checkSet("plugin catalogues", plugin, 147);
  checkSet("runtime catalogues", runtime, 20);

  // In the runtime set every English text is its own id.
  for (const auto& [id, text] : runtime.at("i18n/resources/en_US.all.json")) EXPECT_EQ(id, text);
}

TEST(CatalogueFiles, EmbeddedBytesAreTheSourceFiles) {
  for (const auto& name : sdk::i18n::AssetTable(PluginAssetTable()).Names()) {
    SCOPED_TRACE(name);
    std::ifstream in(std::string(MONITORING_SOURCE_DIR) + "/src/" + name, std::ios::binary);
    ASSERT_TRUE(in.good());
    const std::string source((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(Asset(name).value_or(""), source);
  }
}

}  // namespace
}  // namespace monitoring::i18n
