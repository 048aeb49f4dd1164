/*
 * FilePathJoin drops '.', empty elements and repeated separators, resolves inner "..", and writes
 * the result with backslashes. It returns either that path or an error whose message names the
 * cleaned path and the directory as given. A result is refused when a ".." climbs out of the
 * directory, or when the directory text is not already in the clean backslash form the result
 * starts with. The variadic overload must agree with the list form.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "utils/file_path_join.hpp"

namespace monitoring::utils {
namespace {

TEST(FilePathJoin, CleansJoinsWithBackslashesAndStaysInsideTheDirectory) {
  struct Case {
    const char* name;
    std::string dir;
    std::vector<std::string_view> elements;
    std::string want;
  } cases[] = {
      {"asset directory", "i18n", {"locales"}, "i18n\\locales"},
      {"asset file", "i18n\\locales", {"en_US.all.json"}, "i18n\\locales\\en_US.all.json"},
      {"repeated separators and dots", "i18n", {"./locales//", "x.json"}, "i18n\\locales\\x.json"},
      {"inner parent resolved", "i18n", {"a", "..", "b"}, "i18n\\b"},
      {"empty elements skipped", "i18n", {"", "a"}, "i18n\\a"},
      {"no elements", "i18n", {}, "i18n"},
      {"empty directory accepts any result", "", {"a", "b"}, "a\\b"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto result = FilePathJoin(c.dir, c.elements);
    // The error message is printed when a case is refused, since the dereference below needs a
    // value.
    ASSERT_TRUE(result.has_value()) << result.error().message;
    EXPECT_EQ(*result, c.want);
  }
}

// The message shows the cleaned path, so "./i18n" is refused although "i18n\a" lies inside it, and
// a rooted "/srv" turns into "\srv\a".
TEST(FilePathJoin, RefusesResultsOutsideTheDirectory) {
  struct Case {
    const char* name;
    std::string dir;
    std::vector<std::string_view> elements;
    std::string message;
  } cases[] = {
      {"climbs out", "i18n", {"..", "x"}, R"(Path = "x", should be relative to "i18n")"},
      {"climbs out completely", "i18n", {"..", ".."}, R"(Path = "..", should be relative to "i18n")"},
      {"directory not in clean form", "./i18n", {"a"}, R"(Path = "i18n\\a", should be relative to "./i18n")"},
      {"rooted directory gets backslashes", "/srv", {"a"}, R"(Path = "\\srv\\a", should be relative to "/srv")"},
      {"directory with forward slashes", "i18n/locales", {"a"},
       R"(Path = "i18n\\locales\\a", should be relative to "i18n/locales")"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto result = FilePathJoin(c.dir, c.elements);
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().message, c.message);
  }
}

TEST(FilePathJoin, VariadicFormMatchesTheListForm) {
  // value_or("?") turns a refusal into a plain mismatch with "?".
  EXPECT_EQ(FilePathJoin("i18n", "locales", "de_DE.all.json").value_or("?"), "i18n\\locales\\de_DE.all.json");
  EXPECT_EQ(FilePathJoin("i18n").value_or("?"), "i18n");
}

}  // namespace
}  // namespace monitoring::utils
