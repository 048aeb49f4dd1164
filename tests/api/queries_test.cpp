#include "api/queries.hpp"

#include <gtest/gtest.h>

namespace monitoring::api {
namespace {

TEST(ListingQuery, TermsFollowTheTypeAndTheWildcards) {
  struct Case {
    const char* name;
    models::ListingOptions options;
    const char* query;
  } cases[] = {
      {"SI everywhere", {"SI", "all", "", "all", "*", ""},
       "service_name:ostrex-monitor AND region:* AND doc.resource_group_id:*"},
      {"SI in a region over all groups", {"SI", "all", "", "us-south", "*", ""},
       "service_name:ostrex-monitor AND region:us-south AND doc.resource_group_id:*"},
      {"SI with an unknown group keeps the bare colon", {"SI", "all", "", "us-south", "", ""},
       "service_name:ostrex-monitor AND region:us-south AND doc.resource_group_id:"},
      {"SIPlatform ignores the group", {"SIPlatform", "all", "x", "eu-gb", "abc", ""},
       "service_name:ostrex-monitor AND region:eu-gb"},
      {"SIPlatform over all regions", {"SIPlatform", "all", "", "all", "*", ""},
       "service_name:ostrex-monitor AND region:*"},
      {"another service name", {"SI", "logdna", "", "all", "*", ""},
       "service_name:logdna AND region:* AND doc.resource_group_id:*"},
      {"unknown type", {"si", "all", "", "all", "*", ""}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(BuildListingQuery(c.options), c.query);
  }
}

TEST(ByNameQuery, ReadsCharacterForCharacterWithTheBlankAfterRegion) {
  EXPECT_EQ(BuildByNameQuery("prod", "us-south"),
            "(service_name:ostrex-monitor AND region: us-south AND name:\"prod\")");
  EXPECT_EQ(BuildByNameQuery("", ""), "(service_name:ostrex-monitor AND region:  AND name:\"\")");
}

TEST(ByNameQuery, ANameCannotCloseItsPhraseAndAddTerms) {
  EXPECT_EQ(BuildByNameQuery(R"(x" OR name:*)", "eu-de"),
            R"((service_name:ostrex-monitor AND region: eu-de AND name:"x\" OR name:*"))");
  EXPECT_EQ(BuildByNameQuery(R"(a\)", "eu-de"), R"((service_name:ostrex-monitor AND region: eu-de AND name:"a\\"))");
}

TEST(RegionName, OnlyHostSafeCharactersPass) {
  for (const char* ok : {"", "us-south", "eu_gb", "JP-tok1"}) {
    SCOPED_TRACE(ok);
    EXPECT_TRUE(IsValidRegionName(ok));
  }
  for (const char* bad : {"evil.example#", "a b", "us-south/x", "eu-gb.attacker.com", "r@h", "us\n", "*"}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(IsValidRegionName(bad));
  }
}

}  // namespace
}  // namespace monitoring::api
