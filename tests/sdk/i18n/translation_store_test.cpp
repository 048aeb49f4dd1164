/*
 * Tests the catalogue parser, the per-locale translation store and the Translate call built on
 * them. ParseCatalogue turns a JSON array of id and translation objects into entries, or into an
 * error that carries a message. TranslationStore files entries under a locale key that ignores
 * case and whether an underscore or a hyphen separates the parts. AddCatalogue registers a
 * catalogue for Translate, which fills {{.Name}} placeholders from JSON data and returns the id
 * when there is no usable text.
 */
#include <string>

#include <gtest/gtest.h>

#include "sdk/i18n/translation_store.hpp"
#include "sdk/i18n/translator.hpp"

namespace monitoring::sdk::i18n {
namespace {

TEST(ParseCatalogue, AcceptsTheCatalogueFormatAndRejectsAnythingElse) {
  // An empty translation and an id holding a newline both parse. Emptiness is only dealt with
  // later, when Translate falls back to the id.
  auto ok = ParseCatalogue(R"([{"id":"a","translation":"A"},{"id":"b\n","translation":""}])");
  ASSERT_TRUE(ok.has_value()) << ok.error().message;
  ASSERT_EQ(ok->size(), 2u);
  EXPECT_EQ((*ok)[1].id, "b\n");

  struct Case {
    const char* name;
    const char* json;
  } bad[] = {
      {"not JSON", "[{"},
      {"object instead of array", R"({"id":"a","translation":"A"})"},
      {"entry not an object", R"(["a"])"},
      {"missing translation", R"([{"id":"a"}])"},
      {"id not a string", R"([{"id":1,"translation":"A"}])"},
      {"translation not a string", R"([{"id":"a","translation":null}])"},
  };
  for (const auto& c : bad) {
    SCOPED_TRACE(c.name);
    auto result = ParseCatalogue(c.json);
    ASSERT_FALSE(result.has_value());
    EXPECT_FALSE(result.error().message.empty());
  }
}

TEST(TranslationStore, KeepsLocalesApartMatchesThemLooselyAndReplacesTexts) {
  TranslationStore store;
  store.Add("de_DE", {{"OK", "OK-de"}, {"FAILED", "FEHLGESCHLAGEN"}});
  store.Add("fr-FR", {{"OK", "OK-fr"}});
  // DE-de lands on the same key as de_DE. Its OK replaces the earlier one, while the FAILED from
  // the first Add stays.
  store.Add("DE-de", {{"OK", "Gut"}});

  EXPECT_EQ(store.Lookup("de-de", "OK"), "Gut");
  EXPECT_EQ(store.Lookup("DE_DE", "FAILED"), "FEHLGESCHLAGEN");
  EXPECT_EQ(store.Lookup("fr_fr", "OK"), "OK-fr");
  EXPECT_EQ(store.Lookup("fr_FR", "FAILED"), std::nullopt);  // never taken from another locale
  EXPECT_EQ(store.Lookup("it_IT", "OK"), std::nullopt);
  EXPECT_TRUE(store.HasLocale("Fr_fR"));
  // Keys come back lower-cased and joined by hyphens, one per locale however many spellings were
  // added.
  EXPECT_EQ(store.Locales(), (std::vector<std::string>{"de-de", "fr-fr"}));
}

TEST(Translate, FillsPlaceholdersLiterallyAndFallsBackToTheId) {
  ASSERT_TRUE(AddCatalogue("tt_TT", R"([
    {"id":"plain","translation":"Plain {text}"},
    {"id":"greet","translation":"Hello {{.Name}}, {{.Count}} left"},
    {"id":"empty","translation":""},
    {"id":"broken","translation":"Hello {{.Name"}
  ])")
                  .has_value());
  struct Case {
    const char* name;
    const char* id;
    nlohmann::json data;
    std::string want;
  } cases[] = {
      {"text without template", "plain", nullptr, "Plain {text}"},
      {"data ignored without template", "plain", {{"Name", "x"}}, "Plain {text}"},
      {"placeholders filled", "greet", {{"Name", "Ada"}, {"Count", 3}}, "Hello Ada, 3 left"},
      {"value not expanded again", "greet", {{"Name", "{{.Count}}"}, {"Count", 1}}, "Hello {{.Count}}, 1 left"},
      {"missing id", "nope", nullptr, "nope"},
      {"missing id with data", "nope {{.Name}}", {{"Name", "x"}}, "nope {{.Name}}"},
      {"empty text gives id", "empty", nullptr, "empty"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Translate("tt_TT", c.id, c.data), c.want);
  }
  // An unclosed placeholder gives neither the id nor the raw text. It gives a message that
  // mentions the template.
  auto broken = Translate("tt_TT", "broken", {{"Name", "x"}});
  EXPECT_NE(broken, "broken");
  EXPECT_NE(broken.find("template"), std::string::npos) << broken;
}

}  // namespace
}  // namespace monitoring::sdk::i18n
