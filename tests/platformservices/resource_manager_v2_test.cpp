/*
 * Checks the resource manager client's listing of resource groups against a loopback server that
 * records each request and answers every one with the canned status and body last set. The
 * fixture's List builds a fresh client per call, aimed at the server's "/v2" URL with a bearer
 * token and a curl transport, so the recorded requests show exactly what one listing sent. The
 * tests then read the request line, headers and query, the decoded groups, and the errors for
 * absent options, answers without "resources", malformed groups and a refused listing.
 */
#include "platformservices/resourcemanagerv2/resource_manager_v2.hpp"

#include <gtest/gtest.h>

#include "http/unexpected_answer.hpp"

#include "support/loopback_server.hpp"
#include "support/response_of.hpp"

namespace monitoring::platformservices::resourcemanagerv2 {
namespace {

using monitoring::testing::RecordingServer;

class ResourceManagerTest : public ::testing::Test {
 protected:
  // Every test starts from an answer holding an empty list, so tests that only inspect the request
  // need no setup of their own.
  ResourceManagerTest() { server.RespondAlways({200, R"({"resources":[]})"}); }

  // Uses EXPECT_TRUE rather than ASSERT_TRUE because gtest's ASSERT macros return from the
  // enclosing function, which only compiles where that function returns void.
  Result<core::Reply<ResourceGroupList>> List(const ListResourceGroupsOptions* options) {
    auto authenticator = core::NewBearerTokenAuthenticator("tok.en");
    EXPECT_TRUE(authenticator.has_value());
    ResourceManagerV2Options clientOptions;
    // The manager's base URL carries the "/v2" of its operations.
    clientOptions.URL = server.Url("/v2");
    clientOptions.Authenticator = *authenticator;
    clientOptions.Transport = std::make_shared<http::CurlTransport>();
    auto client = NewResourceManagerV2(clientOptions);
    EXPECT_TRUE(client.has_value());
    return (*client)->ListResourceGroups(options);
  }
  Result<core::Reply<ResourceGroupList>> ListAnswering(const std::string& body) {
    // Replaces the canned answer for every request that follows, so one test can call this several
    // times with different bodies.
    server.RespondAlways({200, body});
    auto options = NewListResourceGroupsOptions();
    return List(&options);
  }

  RecordingServer server;
};

TEST_F(ResourceManagerTest, EmptyOptionsSendTheBareListing) {
  auto options = NewListResourceGroupsOptions();
  auto reply = List(&options);
  ASSERT_TRUE(reply.has_value()) << reply.error().message;
  auto requests = server.Requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].method, "GET");
  // The listing's path is appended after the base URL's "/v2", and with default options no query
  // string follows it.
  EXPECT_EQ(requests[0].target, "/v2/resource_groups");
  EXPECT_EQ(requests[0].body, "");
  // Exactly these three headers are expected, so a GET without a body carries no content type. The
  // set holds lower-case names while Header is asked with capitals.
  EXPECT_EQ(requests[0].ClientHeaderNames(), (std::set<std::string>{"accept", "authorization", "user-agent"}));
  EXPECT_EQ(requests[0].Header("User-Agent"), core::ClientLibraryHeader());
  EXPECT_EQ(requests[0].Header("Accept"), "application/json");
  EXPECT_EQ(requests[0].Header("Authorization"), "Bearer tok.en");
}

TEST_F(ResourceManagerTest, AccountAndDateBecomeSortedQueryParameters) {
  auto options = NewListResourceGroupsOptions().SetDate("2024-01").SetAccountID("a b");
  ASSERT_TRUE(List(&options).has_value());
  auto requests = server.Requests();
  ASSERT_EQ(requests.size(), 1u);
  // The space in "a b" is expected as a plus, and account_id comes before date although SetDate
  // was called first, so parameters go out sorted by name.
  EXPECT_EQ(requests[0].Query(), "account_id=a+b&date=2024-01");
}

TEST_F(ResourceManagerTest, AbsentOptionsFailBeforeAnythingIsSent) {
  auto reply = List(nullptr);
  ASSERT_FALSE(reply.has_value());
  EXPECT_EQ(reply.error().message, "listResourceGroupsOptions cannot be nil");
  // The null check comes before any request: the server recorded nothing.
  EXPECT_TRUE(server.Requests().empty());
}

TEST_F(ResourceManagerTest, GroupsDecodeInOrderWithOptionalFieldsAndDates) {
  // The first group mixes known members, a timestamp with milliseconds and an unknown member that
  // decoding skips; the second holds only a crn, so its ID and Name come back as empty optionals.
  auto reply = ListAnswering(R"({"resources":[
      {"id":"g1","name":"Default","default":true,"state":"ACTIVE","created_at":"2021-03-04T05:06:07.123Z",
       "resource_linkages":[{"k":1}],"unknown":"ignored"},
      {"crn":"crn:only"}]})");
  ASSERT_TRUE(reply.has_value()) << reply.error().message;
  const auto& groups = reply->result->Resources;
  ASSERT_EQ(groups.size(), 2u);
  EXPECT_EQ(groups[0].ID, "g1");
  EXPECT_EQ(groups[0].Name, "Default");
  EXPECT_EQ(groups[0].Default, true);
  ASSERT_TRUE(groups[0].CreatedAt.has_value());
  EXPECT_EQ(groups[0].ResourceLinkages.size(), 1u);
  EXPECT_FALSE(groups[1].ID.has_value());
  EXPECT_FALSE(groups[1].Name.has_value());
  EXPECT_EQ(groups[1].CRN, "crn:only");
}

// A listing without "resources" is another document (a proxy's, a portal's),
// not an account without groups.
TEST_F(ResourceManagerTest, AnswerWithoutResourcesIsNotAnAnswer) {
  // Absent, null, or left out beside another member: each is an unexpected answer carrying status
  // 200 and the response, not an empty list.
  for (const char* body : {"{}", R"({"resources":null})", R"({"next":"x"})"}) {
    SCOPED_TRACE(body);
    auto reply = ListAnswering(body);
    ASSERT_FALSE(reply.has_value());
    const auto* answer = http::AsUnexpectedAnswer(reply.error());
    ASSERT_NE(answer, nullptr) << reply.error().message;
    EXPECT_EQ(answer->status, 200);
    EXPECT_EQ(answer->reason, "the answer has no \"resources\" member");
    ASSERT_NE(core::ResponseOf(reply.error()), nullptr);
  }
  // Only an explicit empty array is read as an account with no groups.
  auto empty = ListAnswering(R"({"resources":[]})");
  ASSERT_TRUE(empty.has_value()) << empty.error().message;
  EXPECT_TRUE(empty->result->Resources.empty());
}

TEST_F(ResourceManagerTest, AMalformedGroupFailsTheWholeListNamingResources) {
  struct Case {
    const char* name;
    const char* body;
  } cases[] = {
      {"date in no accepted layout", R"({"resources":[{"id":"g1"},{"id":"g2","created_at":"04.03.2021"}]})"},
      {"name not a text", R"({"resources":[{"name":7}]})"},
      {"resources not a list", R"({"resources":"g1"})"},
  };
  // Even when the bad element is the second one after a valid first, no partial list comes back;
  // every message, the non-list case included, holds the same prefix naming the property and the
  // element type.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto reply = ListAnswering(c.body);
    ASSERT_FALSE(reply.has_value());
    const std::string& message = reply.error().message;
    EXPECT_NE(message.find("error unmarshalling property 'resources' as resourcemanagerv2.ResourceGroup: "),
              std::string::npos)
        << message;
  }
}

TEST_F(ResourceManagerTest, ServiceErrorTextIsReturned) {
  // The service's own message member becomes the error message as it stands, with no status or
  // prefix added.
  server.RespondAlways({403, R"({"message":"not allowed to list groups"})"});
  auto options = NewListResourceGroupsOptions();
  auto reply = List(&options);
  ASSERT_FALSE(reply.has_value());
  EXPECT_EQ(reply.error().message, "not allowed to list groups");
}

}  // namespace
}  // namespace monitoring::platformservices::resourcemanagerv2
