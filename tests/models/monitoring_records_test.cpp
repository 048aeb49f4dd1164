#include "models/monitoring_records.hpp"
#include "support/alert_json.hpp"

#include <gtest/gtest.h>

namespace monitoring::models {
namespace {

TEST(JSONDocDecoding, MistypedMembersAreSkippedAndTheOthersRead) {
  auto doc = DecodeJSONDoc(nlohmann::json::parse(R"({
    "guid": "g-1", "name": 42, "state": "active", "locked": "yes",
    "parameters": {"default_receiver": true}, "allow_cleanup": true,
    "last_operation": {"type": "update", "state": 7}, "unknown": [1, 2]})"));
  EXPECT_EQ(doc.GUID, "g-1");
  EXPECT_EQ(doc.Name, "");
  EXPECT_EQ(doc.State, "active");
  EXPECT_FALSE(doc.Locked);
  EXPECT_TRUE(doc.AllowCleanup);
  EXPECT_TRUE(doc.Parameters.DefaultReceiver);
  EXPECT_EQ(doc.LastOperation.Type, "update");
  EXPECT_EQ(doc.LastOperation.State, "");
}

TEST(JSONDocDecoding, ParametersOfTheWrongShapeLeaveTheReceiverFlagOff) {
  struct Case {
    const char* name;
    const char* doc;
  } cases[] = {
      {"no parameters", R"({"guid":"a"})"},
      {"parameters not an object", R"({"parameters":"default_receiver"})"},
      {"flag as text", R"({"parameters":{"default_receiver":"true"}})"},
      {"flag null", R"({"parameters":{"default_receiver":null}})"},
      {"document not an object", R"([1,2,3])"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(DecodeJSONDoc(nlohmann::json::parse(c.doc)).Parameters.DefaultReceiver);
  }
}

TEST(AlertsDecoding, BodiesThatAreNotAnAlertListGiveAnAbsentList) {
  const char* bodies[] = {"", "not json", "[]", R"({"alerts":null})", R"({"alerts":{}})", R"({"other":[]})"};
  for (const char* body : bodies) {
    SCOPED_TRACE(body);
    EXPECT_FALSE(DecodeAlerts(std::string_view(body)).alerts.has_value());
  }
}

TEST(AlertsDecoding, ReadsEveryAlertInOrderAndSkipsMistypedMembers) {
  auto alerts = DecodeAlerts(std::string_view(R"({"alerts":[
      {"type":"metric","name":"cpu","enabled":true,"severityLabel":"High","condition":"a > 1"},
      {"name":"mem","enabled":"false","severityLabel":3}]})"));
  ASSERT_TRUE(alerts.alerts.has_value());
  ASSERT_EQ(alerts.alerts->size(), 2u);
  EXPECT_EQ((*alerts.alerts)[0].NAME, "cpu");
  EXPECT_TRUE((*alerts.alerts)[0].Enabled);
  EXPECT_EQ((*alerts.alerts)[0].Condition, "a > 1");
  EXPECT_EQ((*alerts.alerts)[1].NAME, "mem");
  EXPECT_FALSE((*alerts.alerts)[1].Enabled);
  EXPECT_EQ((*alerts.alerts)[1].SeverityLabel, "");
}

TEST(AlertsDecoding, EmptyListStaysPresent) {
  auto alerts = DecodeAlerts(std::string_view(R"({"alerts":[]})"));
  ASSERT_TRUE(alerts.alerts.has_value());
  EXPECT_TRUE(alerts.alerts->empty());
}

TEST(AlertsErrorDecoding, ReadsTheErrorMemberOnlyWhenItIsText) {
  EXPECT_EQ(DecodeAlertsError(R"({"error":"Unauthorized","status":"401"})").Error, "Unauthorized");
  EXPECT_EQ(DecodeAlertsError(R"({"error":401})").Error, "");
  EXPECT_EQ(DecodeAlertsError("<html>oops</html>").Error, "");
}

TEST(AlertsEncoding, WritesKeysInFieldOrderAndNullForAnAbsentList) {
  Alert a{"metric", "cpu", true, "high", "x"};
  EXPECT_EQ(ToJSON(a).dump(), R"({"type":"metric","name":"cpu","enabled":true,"severityLabel":"high","condition":"x"})");
  EXPECT_EQ(ToJSON(Alerts{}).dump(), R"({"alerts":null})");
  EXPECT_EQ(ToJSON(Alerts{std::vector<Alert>{}}).dump(), R"({"alerts":[]})");
}

}  // namespace
}  // namespace monitoring::models
