/*
 * Tests decompression and lookup of gzip-compressed assets. Gunzip inflates a byte buffer,
 * AssetFrom finds an entry in a table by name and inflates it, and the runtime table holds the
 * locale catalogues. The FakeTable fixture builds its own table, so lookup and error messages can
 * be checked without the real assets.
 */
#include <zlib.h>

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "sdk/i18n/embedded_asset.hpp"
#include "sdk/i18n/resources.hpp"

namespace monitoring::sdk::i18n {
namespace {

// Compresses data in one call into a gzip stream; 16 + MAX_WBITS asks zlib for the gzip wrapper.
// EXPECT is used because ASSERT cannot appear in a function that returns a value.
std::vector<unsigned char> gzipBytes(const std::string& data) {
  z_stream zs{};
  EXPECT_EQ(deflateInit2(&zs, 9, Z_DEFLATED, 16 + MAX_WBITS, 9, Z_DEFAULT_STRATEGY), Z_OK);
  // deflateBound is called after deflateInit2, so the bound covers the chosen wrapper; the extra
  // 32 bytes are slack so that one Z_FINISH call can finish.
  std::vector<unsigned char> out(deflateBound(&zs, data.size()) + 32);
  zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  zs.avail_in = static_cast<uInt>(data.size());
  zs.next_out = out.data();
  zs.avail_out = static_cast<uInt>(out.size());
  EXPECT_EQ(deflate(&zs, Z_FINISH), Z_STREAM_END);
  out.resize(zs.total_out);
  deflateEnd(&zs);
  return out;
}

TEST(Gunzip, RoundTripsLargeTextAndRejectsDamagedInput) {
  std::string big;
  // 5000 numbered lines with non-ASCII bytes give tens of kilobytes to round-trip.
  for (int i = 0; i < 5000; ++i) big += "line " + std::to_string(i) + " \xe6\x97\xa5\n";
  const auto packed = gzipBytes(big);
  auto ok = Gunzip(packed);
  ASSERT_TRUE(ok.has_value()) << ok.error().message;
  EXPECT_EQ(*ok, big);

  // Each broken input must fail with a message rather than yield partial text.
  const std::vector<unsigned char> truncated(packed.begin(), packed.begin() + packed.size() / 2);
  const std::vector<unsigned char> garbage = {'n', 'o', 't', ' ', 'g', 'z', 'i', 'p'};
  const std::vector<unsigned char> empty;
  struct Case {
    const char* name;
    const std::vector<unsigned char>* bytes;
  } cases[] = {{"truncated", &truncated}, {"not gzip", &garbage}, {"empty", &empty}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto bad = Gunzip(*c.bytes);
    ASSERT_FALSE(bad.has_value());
    EXPECT_FALSE(bad.error().message.empty());
  }
}

class FakeTable : public ::testing::Test {
 protected:
  // good and damaged are declared before entries, so the raw pointers in entries point at vectors
  // that are already filled.
  std::vector<unsigned char> good = gzipBytes(R"([{"id":"OK","translation":"Gut"}])");
  // Too short to decompress, so reading this entry fails.
  std::vector<unsigned char> damaged = {0x1f, 0x8b, 0x08, 0x00, 0x01};
  std::vector<EmbeddedAsset> entries{{"i18n/resources/de_DE.all.json", good.data(), good.size()},
                                     {"i18n/resources/xx_XX.all.json", damaged.data(), damaged.size()}};
};

TEST_F(FakeTable, AssetResolvesBackslashesAndReportsLookupAndReadFailures) {
  // Backslashes in the requested name are turned into slashes before lookup.
  auto viaBackslashes = AssetFrom(entries, "i18n\\resources\\de_DE.all.json");
  ASSERT_TRUE(viaBackslashes.has_value()) << viaBackslashes.error().message;
  EXPECT_EQ(*viaBackslashes, R"([{"id":"OK","translation":"Gut"}])");

  struct Case {
    const char* name;
    std::string asset;
    std::string message;
  } cases[] = {
      {"wrong letter case", "i18n/resources/de_de.all.json", "Asset i18n/resources/de_de.all.json not found"},
      {"name kept with its backslashes", "i18n\\resources\\fr_FR.all.json",
       "Asset i18n\\resources\\fr_FR.all.json not found"},
      {"damaged entry", "i18n\\resources\\xx_XX.all.json",
       "Asset i18n\\resources\\xx_XX.all.json can't read by error: Read \"i18n/resources/xx_XX.all.json\": "},
  };
  // Lookup is case-sensitive. A not-found message quotes the name as requested, while a read
  // failure quotes the slash form and ends with the decompressor's own text, hence starts_with.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto result = AssetFrom(entries, c.asset);
    ASSERT_FALSE(result.has_value());
    EXPECT_TRUE(result.error().message.starts_with(c.message)) << result.error().message;
  }
}

TEST(RuntimeAssets, TableHoldsTheTenCataloguesUnderTheirLocaleNames) {
  auto names = AssetNames();
  // Sorted first because the test does not rely on the table's order.
  std::ranges::sort(names);
  const std::vector<std::string> expected = {
      "i18n/resources/de_DE.all.json", "i18n/resources/en_US.all.json", "i18n/resources/es_ES.all.json",
      "i18n/resources/fr_FR.all.json", "i18n/resources/it_IT.all.json", "i18n/resources/ja_JP.all.json",
      "i18n/resources/ko_KR.all.json", "i18n/resources/pt_BR.all.json", "i18n/resources/zh_Hans.all.json",
      "i18n/resources/zh_Hant.all.json"};
  EXPECT_EQ(names, expected);

  const auto locales = supportedLocales();
  ASSERT_EQ(locales.size(), 10u);
  EXPECT_EQ(locales.at("zh-hans"), "i18n/resources/zh_Hans.all.json");
  EXPECT_EQ(locales.at("pt-br"), "i18n/resources/pt_BR.all.json");
  // Locale keys are lower case with hyphens, so zh_Hant_TW becomes zh-hant-tw.
  EXPECT_EQ(normalizeLocale("zh_Hant_TW"), "zh-hant-tw");
}

TEST(RuntimeAssets, EveryRequestDecompressesAgain) {
  // The counter is process-wide, so only its growth during this test is compared: two requests
  // make two decompressions, with nothing cached.
  const auto before = DecompressionCount();
  ASSERT_TRUE(Asset("i18n/resources/en_US.all.json").has_value());
  ASSERT_TRUE(Asset("i18n/resources/en_US.all.json").has_value());
  EXPECT_EQ(DecompressionCount() - before, 2u);
}

}  // namespace
}  // namespace monitoring::sdk::i18n
