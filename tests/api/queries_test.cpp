/*
 * Checks the query builders and the input checks in queries.hpp against exact expected strings.
 * The listing query's terms depend on the options' type, service name, region and group. The
 * by-name query quotes the name so it cannot add terms of its own, and it also searches identifier
 * fields when the name looks like a GUID or CRN.
 */
#include "api/queries.hpp"

#include <gtest/gtest.h>

namespace monitoring::api {
namespace {

TEST(ListingQuery, TermsFollowTheTypeAndTheWildcards) {
  struct Case {
    const char* name;
    // The options are type, service name, region and group. "all" as the service name gives
    // ostrex-monitor, and "all" as the region gives *. The group goes in as it stands, so an empty
    // group leaves a bare "doc.resource_group_id:".
    models::ListingOptions options;
    const char* query;
  } cases[] = {
      {"SI everywhere", {"SI", "all", "all", "*"},
       "service_name:ostrex-monitor AND region:* AND doc.resource_group_id:*"},
      {"SI in a region over all groups", {"SI", "all", "us-south", "*"},
       "service_name:ostrex-monitor AND region:us-south AND doc.resource_group_id:*"},
      {"SI with an unknown group keeps the bare colon", {"SI", "all", "us-south", ""},
       "service_name:ostrex-monitor AND region:us-south AND doc.resource_group_id:"},
      {"SIPlatform ignores the group", {"SIPlatform", "all", "eu-gb", "abc"},
       "service_name:ostrex-monitor AND region:eu-gb"},
      {"SIPlatform over all regions", {"SIPlatform", "all", "all", "*"},
       "service_name:ostrex-monitor AND region:*"},
      {"another service name", {"SI", "logdna", "all", "*"},
       "service_name:logdna AND region:* AND doc.resource_group_id:*"},
      {"unknown type", {"si", "all", "all", "*"}, ""},
  };
  // The lowercase "si" type expects an empty query, so the type must match exactly, case included.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(BuildListingQuery(c.options), c.query);
  }
}

TEST(ByNameQuery, ReadsCharacterForCharacterWithTheBlankAfterRegion) {
  EXPECT_EQ(BuildByNameQuery("prod", "us-south"),
            "(service_name:ostrex-monitor AND region: us-south AND name:\"prod\")");
  // With an empty name and region, the blank after "region:" stays, and the name is still an empty
  // quoted phrase.
  EXPECT_EQ(BuildByNameQuery("", ""), "(service_name:ostrex-monitor AND region:  AND name:\"\")");
  // "all" is every region, as in the listing's query.
  EXPECT_EQ(BuildByNameQuery("prod", "all"), "(service_name:ostrex-monitor AND region:* AND name:\"prod\")");
}

TEST(ByNameQuery, ANameCannotCloseItsPhraseAndAddTerms) {
  // A quote in the name is escaped and a backslash is doubled, so "a\" ends as "a\\" and the
  // closing quote still closes the phrase.
  EXPECT_EQ(BuildByNameQuery(R"(x" OR name:*)", "eu-de"),
            R"((service_name:ostrex-monitor AND region: eu-de AND name:"x\" OR name:*"))");
  EXPECT_EQ(BuildByNameQuery(R"(a\)", "eu-de"), R"((service_name:ostrex-monitor AND region: eu-de AND name:"a\\"))");
}

TEST(ByNameQuery, ANameThatMayBeAnIdentifierAlsoFindsItsInstance) {
  // A GUID-shaped name is tried as name, doc.guid and crn, joined by OR inside its own
  // parentheses.
  EXPECT_EQ(BuildByNameQuery("2e8b4d6f-3a5c-4f7e-9b1d-6c8e0a2f4b61", "us-south"),
            "(service_name:ostrex-monitor AND region: us-south AND (name:\"2e8b4d6f-3a5c-4f7e-9b1d-6c8e0a2f4b61\" OR "
            "doc.guid:\"2e8b4d6f-3a5c-4f7e-9b1d-6c8e0a2f4b61\" OR crn:\"2e8b4d6f-3a5c-4f7e-9b1d-6c8e0a2f4b61\"))");
  // The quoting holds in every term.
  EXPECT_EQ(BuildByNameQuery(R"(crn:v1:x" OR name:*)", "eu-de"),
            R"((service_name:ostrex-monitor AND region: eu-de AND (name:"crn:v1:x\" OR name:*" OR )"
            R"(doc.guid:"crn:v1:x\" OR name:*" OR crn:"crn:v1:x\" OR name:*")))");
}

TEST(InstanceID, GUIDsAndCRNsOnly) {
  for (const char* id : {"2e8b4d6f-3a5c-4f7e-9b1d-6c8e0a2f4b61", "AAAAAAAA-0000-4000-8000-00000000000F", "crn:v1:x",
                         "crn:"}) {
    SCOPED_TRACE(id);
    EXPECT_TRUE(LooksLikeInstanceID(id));
  }
  // These fail: a GUID one character short, a GUID with a non-hex g, dashes in the wrong places,
  // and an uppercase CRN prefix. A bare lowercase "crn:" passed above.
  for (const char* name : {"dev-monitor", "", "2e8b4d6f-3a5c-4f7e-9b1d-6c8e0a2f4b6", "2e8b4d6f-3a5c-4f7e-9b1d-6c8e0a2f4b6g",
                           "2e8b4d6f3a5c-4f7e-9b1d-6c8e0a2f4b61-", "CRN:v1"}) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(LooksLikeInstanceID(name));
  }
}

TEST(RegionName, OnlyHostSafeCharactersPass) {
  for (const char* ok : {"", "us-south", "eu_gb", "JP-tok1"}) {
    SCOPED_TRACE(ok);
    EXPECT_TRUE(IsValidRegionName(ok));
  }
  // Dots, slashes, blanks, @, a newline and * are all refused, while an empty region passes.
  for (const char* bad : {"evil.example#", "a b", "us-south/x", "eu-gb.attacker.com", "r@h", "us\n", "*"}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(IsValidRegionName(bad));
  }
}

}  // namespace
}  // namespace monitoring::api
