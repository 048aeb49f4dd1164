/*
 * Tests the resource controller's update of a resource instance against a recording loopback
 * server. Update builds a fresh client with a bearer token on the server's URL and sends the given
 * options. UpdateAnswering first sets the server's answer and then sends fixed options for id-1.
 * Tests check the PATCH request as sent, validation that refuses before sending, decoding of the
 * returned instance and error texts.
 */
#include "platformservices/resourcecontrollerv2/resource_controller_v2.hpp"

#include <gtest/gtest.h>

#include "support/loopback_server.hpp"
#include "support/response_of.hpp"

namespace monitoring::platformservices::resourcecontrollerv2 {
namespace {

using monitoring::testing::RecordingServer;

class ResourceControllerTest : public ::testing::Test {
 protected:
  Result<core::Reply<ResourceInstance>> Update(const UpdateResourceInstanceOptions* options) {
    auto authenticator = core::NewBearerTokenAuthenticator("tok.en");
    EXPECT_TRUE(authenticator.has_value());
    ResourceControllerV2Options clientOptions;
    clientOptions.URL = server.Url();
    clientOptions.Authenticator = *authenticator;
    clientOptions.Transport = std::make_shared<http::CurlTransport>();
    auto client = NewResourceControllerV2(clientOptions);
    EXPECT_TRUE(client.has_value());
    return (*client)->UpdateResourceInstance(options);
  }
  // Fixed options for id-1 that turn default_receiver on, so only the answer body varies between
  // callers.
  Result<core::Reply<ResourceInstance>> UpdateAnswering(const std::string& body) {
    server.RespondAlways({200, body});
    auto options = NewUpdateResourceInstanceOptions("id-1").SetParameters({{"default_receiver", true}});
    return Update(&options);
  }

  RecordingServer server;
};

TEST_F(ResourceControllerTest, UpdateSendsOnlyThePresentFields) {
  // Each case expects a PATCH to /v2/resource_instances/ plus the id. A slash in the id is encoded
  // as %2F so it stays one path segment, while colons are left as they are.
  struct Case {
    const char* name;
    UpdateResourceInstanceOptions options;
    const char* target;
    const char* body;
  } cases[] = {
      {"receiver on", NewUpdateResourceInstanceOptions("guid-1").SetParameters({{"default_receiver", true}}),
       "/v2/resource_instances/guid-1", "{\"parameters\":{\"default_receiver\":true}}\n"},
      {"receiver off, slash in the id stays in one segment",
       NewUpdateResourceInstanceOptions("crn:v1:a/b").SetParameters({{"default_receiver", false}}),
       "/v2/resource_instances/crn:v1:a%2Fb", "{\"parameters\":{\"default_receiver\":false}}\n"},
      {"every field, keys sorted",
       NewUpdateResourceInstanceOptions("x")
           .SetParameters({{"b", 1}, {"a", "two"}})
           .SetName("n")
           .SetResourcePlanID("plan")
           .SetAllowCleanup(false),
       "/v2/resource_instances/x",
       "{\"allow_cleanup\":false,\"name\":\"n\",\"parameters\":{\"a\":\"two\",\"b\":1},\"resource_plan_id\":\"plan\"}\n"},
  };
  // Bodies hold only fields that were set, with keys sorted at every level: allow_cleanup, name,
  // parameters, resource_plan_id, and a before b inside parameters.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Requests accumulate across cases, so the count taken here makes each case look at its own
    // single request.
    const std::size_t before = server.Requests().size();
    auto reply = Update(&c.options);
    ASSERT_TRUE(reply.has_value()) << reply.error().message;
    auto requests = server.Requests();
    ASSERT_EQ(requests.size(), before + 1);
    const auto& r = requests.back();
    EXPECT_EQ(r.method, "PATCH");
    EXPECT_EQ(r.target, c.target);
    EXPECT_EQ(r.body, c.body);
    EXPECT_EQ(r.Header("Authorization"), "Bearer tok.en");
    EXPECT_EQ(r.Header("Content-Type"), "application/json");
    EXPECT_EQ(r.Header("Accept"), "application/json");
    EXPECT_EQ(r.Header("User-Agent"), core::ClientLibraryHeader());
  }
}

TEST_F(ResourceControllerTest, MissingOrEmptyIdFailsBeforeAnythingIsSent) {
  UpdateResourceInstanceOptions noID;
  noID.SetParameters({{"default_receiver", true}});
  struct Case {
    const char* name;
    const UpdateResourceInstanceOptions* options;
    const char* start;
  } cases[] = {
      {"absent options", nullptr, "updateResourceInstanceOptions cannot be nil"},
      {"empty id", nullptr, "updateResourceInstanceOptions failed validation:\n"},
      {"no id", &noID, "updateResourceInstanceOptions failed validation:\n"},
  };
  // The empty-id options are made after the table and assigned to the second case, which starts as
  // a null placeholder; without this, that case would test null options.
  auto empty = NewUpdateResourceInstanceOptions("").SetParameters({{"default_receiver", true}});
  cases[1].options = &empty;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto reply = Update(c.options);
    ASSERT_FALSE(reply.has_value());
    // rfind with position 0 only matches at the start, so this checks that the message begins with
    // the given text.
    EXPECT_EQ(reply.error().message.rfind(c.start, 0), 0u) << reply.error().message;
  }
  // None of the three refusals sent anything.
  EXPECT_TRUE(server.Requests().empty());
}

TEST_F(ResourceControllerTest, PlanHistoryDecodesInOrder) {
  // start_date comes both with and without seconds, and created_at uses a space instead of T; the
  // reply must still decode.
  auto reply = UpdateAnswering(R"({
      "id":"crn:1","guid":"g","parameters":{"default_receiver":true},"locked":false,
      "created_at":"2020-01-02 03:04:05",
      "plan_history":[
        {"resource_plan_id":"lite","start_date":"2020-01-01T00:00:00Z","requestor_id":"u1"},
        {"resource_plan_id":"graduated","start_date":"2021-06-07T08:09Z"}]})");
  ASSERT_TRUE(reply.has_value()) << reply.error().message;
  const ResourceInstance& instance = *reply->result;
  EXPECT_EQ(instance.GUID, "g");
  EXPECT_EQ(instance.Parameters.at("default_receiver"), true);
  EXPECT_EQ(instance.Locked, false);
  ASSERT_EQ(instance.PlanHistory.size(), 2u);
  EXPECT_EQ(instance.PlanHistory[0].ResourcePlanID, "lite");
  EXPECT_EQ(instance.PlanHistory[0].RequestorID, "u1");
  EXPECT_TRUE(instance.PlanHistory[0].StartDate.has_value());
  EXPECT_EQ(instance.PlanHistory[1].ResourcePlanID, "graduated");
  // A member missing from a history entry is nullopt, not an empty text.
  EXPECT_FALSE(instance.PlanHistory[1].RequestorID.has_value());
  EXPECT_TRUE(instance.PlanHistory[1].StartDate.has_value());
  // The two dates differ, so each entry was parsed to its own value.
  EXPECT_NE(instance.PlanHistory[0].StartDate, instance.PlanHistory[1].StartDate);
}

TEST_F(ResourceControllerTest, AnswerWithoutPlanHistoryLeavesItEmpty) {
  auto reply = UpdateAnswering(R"({"id":"crn:1"})");
  ASSERT_TRUE(reply.has_value()) << reply.error().message;
  // An answer without plan_history gives an empty list rather than an error.
  EXPECT_TRUE(reply->result->PlanHistory.empty());
  EXPECT_EQ(reply->result->ID, "crn:1");
}

// The server accepted the update with a 200, yet a date in no known layout makes the whole call
// fail, with the message naming the item type or the field.
TEST_F(ResourceControllerTest, AnUndecodableAnswerIsAFailureAfterTheUpdate) {
  struct Case {
    const char* name;
    const char* body;
    const char* mention;
  } cases[] = {
      {"plan start date in no layout", R"({"plan_history":[{"start_date":"yesterday"}]})",
       "resourcecontrollerv2.PlanHistoryItem"},
      {"updated_at in no layout", R"({"updated_at":"31.12.2020"})", "updated_at"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto reply = UpdateAnswering(c.body);
    ASSERT_FALSE(reply.has_value());
    EXPECT_NE(reply.error().message.find(c.mention), std::string::npos) << reply.error().message;
  }
}

TEST_F(ResourceControllerTest, ServiceErrorTextIsReturned) {
  server.RespondAlways({404, R"({"errors":[{"message":"Instance not found"}]})"});
  auto options = NewUpdateResourceInstanceOptions("gone").SetParameters({{"default_receiver", true}});
  auto reply = Update(&options);
  ASSERT_FALSE(reply.has_value());
  // The 404 service message is passed through as the error text, and the response stays reachable
  // with its status.
  EXPECT_EQ(reply.error().message, "Instance not found");
  auto response = core::ResponseOf(reply.error());
  ASSERT_TRUE(response);
  EXPECT_EQ(response->StatusCode, 404);
}

}  // namespace
}  // namespace monitoring::platformservices::resourcecontrollerv2
