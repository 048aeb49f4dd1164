/*
 * Checks the handshake text that EncodeMetadataJSON writes and that the test decoder reads back.
 * One sample record is compared byte for byte with a fixed string, so key order, compact layout
 * and escaping are all part of the expectation. Further cases show that absent lists encode as
 * null and empty ones as []. Decoding the sample must give an equal record, and malformed inputs
 * must give Decode errors.
 */
#include "sdk/plugin/metadata.hpp"

#include <gtest/gtest.h>

#include "sdk/plugin/metadata_decoder.hpp"

namespace monitoring::sdk::plugin {
namespace {

PluginMetadata SampleMetadata() {
  PluginMetadata m;
  m.Name = "monitoring";
  m.Version = {0, 0, 4};
  m.MinCliVersion = {0, 15, 1};
  // Members in order are parent name, name, aliases, description and stage. The nullopt aliases
  // encode as null.
  m.Namespaces = std::vector<Namespace>{{"", "monitoring", std::nullopt, "Manage Corvan Cloud monitoring", ""}};
  Command c;
  c.Namespace = "monitoring";
  c.Name = "service-instances";
  c.Description =
      "Lists all the service instances for Ostrex for a account. Run `corvancloud monitoring service-instances "
      "--help` for options.";
  c.Usage =
      "corvancloud monitoring service-instances [--region REGION] [--all-regions] [--g RESOURCE_GROUP] "
      "[--all-resource-groups] [--quiet] [--output FORMAT]";
  // Members in order are name, description, has-value and hidden, matching the key order of the
  // expected text.
  c.Flags = std::vector<Flag>{{"region,r", "Name of region, such as 'us-south' or 'eu-gb'.", true, false}};
  m.Commands = std::vector<Command>{c};
  m.SDKVersion = {0, 3, 0};
  return m;
}

// Members appear in declaration order with no spaces. The record's and the namespace's Aliases are
// null because neither was set.
const char* const kSampleText =
    R"({"Name":"monitoring","Aliases":null,"Version":{"Major":0,"Minor":0,"Build":4},"MinCliVersion":{"Major":0,"Minor":15,"Build":1},"Namespaces":[{"ParentName":"","Name":"monitoring","Aliases":null,"Description":"Manage Corvan Cloud monitoring","Stage":""}],"Commands":[{"Namespace":"monitoring","Name":"service-instances","Alias":"","Aliases":null,"Description":"Lists all the service instances for Ostrex for a account. Run `corvancloud monitoring service-instances --help` for options.","Usage":"corvancloud monitoring service-instances [--region REGION] [--all-regions] [--g RESOURCE_GROUP] [--all-resource-groups] [--quiet] [--output FORMAT]","Flags":[{"Name":"region,r","Description":"Name of region, such as 'us-south' or 'eu-gb'.","HasValue":true,"Hidden":false}],"Hidden":false,"Stage":""}],"SDKVersion":{"Major":0,"Minor":3,"Build":0},"DelegateBashCompletion":false})";

TEST(MetadataEncoding, SampleRecordEncodesToTheHandshakeText) {
  EXPECT_EQ(EncodeMetadataJSON(SampleMetadata()), kSampleText);
}

TEST(MetadataEncoding, AbsentAndEmptyListsDifferAndTextIsEscaped) {
  struct Case {
    const char* name;
    Command command;
    const char* want;
  };
  Command absent;
  Command empty;
  // Engaged but empty, unlike the unset lists of absent.
  empty.Flags = std::vector<Flag>{};
  empty.Aliases = std::vector<std::string>{};
  Command escaped;
  escaped.Description = "a & b <c> \xc3\xa9";
  escaped.Alias = "x";
  escaped.Hidden = true;
  escaped.Flags = std::vector<Flag>{{"quiet", "", false, true}};
  const Case cases[] = {
      {"absent lists are null", absent,
       R"({"Namespace":"","Name":"","Alias":"","Aliases":null,"Description":"","Usage":"","Flags":null,"Hidden":false,"Stage":""})"},
      {"empty lists are []", empty,
       R"({"Namespace":"","Name":"","Alias":"","Aliases":[],"Description":"","Usage":"","Flags":[],"Hidden":false,"Stage":""})"},
      {"html characters escaped, other text as UTF-8", escaped,
       "{\"Namespace\":\"\",\"Name\":\"\",\"Alias\":\"x\",\"Aliases\":null,\"Description\":\"a \\u0026 b \\u003cc\\u003e \xc3\xa9\","
       "\"Usage\":\"\",\"Flags\":[{\"Name\":\"quiet\",\"Description\":\"\",\"HasValue\":false,\"Hidden\":true}],"
       "\"Hidden\":true,\"Stage\":\"\"}"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PluginMetadata m;
    m.Commands = std::vector<Command>{c.command};
    const std::string text = EncodeMetadataJSON(m);
    // A default PluginMetadata encodes its versions as zeros and its unset lists as null, so only
    // the Commands array differs between cases.
    const std::string prefix = R"({"Name":"","Aliases":null,"Version":{"Major":0,"Minor":0,"Build":0},"MinCliVersion":{"Major":0,"Minor":0,"Build":0},"Namespaces":null,"Commands":[)";
    const std::string suffix = R"(],"SDKVersion":{"Major":0,"Minor":0,"Build":0},"DelegateBashCompletion":false})";
    EXPECT_EQ(text, prefix + c.want + suffix);
  }
}

TEST(MetadataDecoding, ReadsTheHandshakeBackAndRejectsBadInput) {
  auto decoded = testing::DecodeMetadataJSON(kSampleText);
  ASSERT_TRUE(decoded) << decoded.error().message;
  // The round trip holds because the decoder keeps null lists as nullopt, just as the encoder
  // wrote them.
  EXPECT_EQ(*decoded, SampleMetadata());

  // Empty and invalid text fail to parse, and an array is not an object. The rest put a value of
  // the wrong type at each level: a number as Name, a string as Version, a number as a command, an
  // object as Commands, a string as HasValue.
  const char* bad[] = {"", "not json", "[]", R"({"Name":3})", R"({"Version":"0.0.4"})", R"({"Commands":[1]})",
                       R"({"Commands":{}})", R"({"Commands":[{"Flags":[{"HasValue":"yes"}]}]})"};
  for (const char* text : bad) {
    SCOPED_TRACE(text);
    auto result = testing::DecodeMetadataJSON(text);
    ASSERT_FALSE(result);
    EXPECT_TRUE(result.error().is(ErrorKind::Decode));
  }
}

}  // namespace
}  // namespace monitoring::sdk::plugin
