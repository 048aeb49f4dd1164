/*
 * Pins down how the monitoring records decode and encode JSON. DecodeJSONDoc is lenient: a
 * mistyped member leaves its field at the default, and the others are still read. DecodeAlerts is
 * strict about member types but not about shape. A body holding no alert list decodes to an absent
 * list, while a wrong-typed member of any alert turns the whole answer into an error text. ToJSON
 * writes alerts in the record's field order, and the tests compare the dumped strings.
 */
#include "models/monitoring_records.hpp"
#include "support/alert_json.hpp"

#include <gtest/gtest.h>

namespace monitoring::models {
namespace {

TEST(JSONDocDecoding, MistypedMembersAreSkippedAndTheOthersRead) {
  // Here "name":42 leaves Name empty, "locked":"yes" leaves Locked false, a numeric operation
  // state leaves State empty while its type is read, and "unknown" is ignored.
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
  // Empty and non-JSON bodies decode successfully, not as errors. An alerts member that is null,
  // an object or missing gives an absent list.
  const char* bodies[] = {"", "not json", "[]", R"({"alerts":null})", R"({"alerts":{}})", R"({"other":[]})"};
  for (const char* body : bodies) {
    SCOPED_TRACE(body);
    auto decoded = DecodeAlerts(std::string_view(body));
    ASSERT_TRUE(decoded.has_value()) << decoded.error();
    EXPECT_FALSE(decoded->alerts.has_value());
  }
}

TEST(AlertsDecoding, ReadsEveryAlertInOrder) {
  // Positions are kept. The 5 and the null become default alerts, so the list has five entries.
  // The "extra" member is not encoded back.
  auto alerts = DecodeAlerts(std::string_view(R"({"alerts":[
      {"type":"metric","name":"cpu","enabled":true,"severityLabel":"High","condition":"a > 1","extra":[1,{"x":"y"}]},
      5,
      {"name":"mem","enabled":null,"severityLabel":null,"type":null,"condition":null},
      null,
      {"enabled":false,"name":"disk"}]})"));
  ASSERT_TRUE(alerts.has_value()) << alerts.error();
  ASSERT_TRUE(alerts->alerts.has_value());
  const std::vector<Alert>& list = *alerts->alerts;
  ASSERT_EQ(list.size(), 5u);
  EXPECT_EQ(ToJSON(list[0]).dump(),
            R"({"type":"metric","name":"cpu","enabled":true,"severityLabel":"High","condition":"a > 1"})");
  // Elements that are not objects keep their places as empty alerts; null
  // members are as good as absent ones.
  const std::string empty = ToJSON(Alert{}).dump();
  EXPECT_EQ(ToJSON(list[1]).dump(), empty);
  EXPECT_EQ(ToJSON(list[2]).dump(), ToJSON(Alert{"", "mem", false, "", ""}).dump());
  EXPECT_EQ(ToJSON(list[3]).dump(), empty);
  EXPECT_EQ(ToJSON(list[4]).dump(), ToJSON(Alert{"", "disk", false, "", ""}).dump());
}

// A member of the wrong type is not skipped: an "enabled" of "true" shown as
// False would mislead the reader of the list.
TEST(AlertsDecoding, AMemberOfTheWrongTypeMakesTheAnswerMalformed) {
  struct Case {
    const char* name;
    std::string alert;  // the second alert of the list
    std::string reason;
  } cases[] = {
      {"enabled as a text", R"({"name":"a","enabled":"true"})",
       R"(alert 2 of the list is malformed: its "enabled" is not true or false)"},
      {"enabled as a number", R"({"enabled":1})",
       R"(alert 2 of the list is malformed: its "enabled" is not true or false)"},
      {"name as a number", R"({"name":5,"enabled":true})", R"(alert 2 of the list is malformed: its "name" is not a text)"},
      {"type as a boolean", R"({"type":false})", R"(alert 2 of the list is malformed: its "type" is not a text)"},
      {"severityLabel as a list", R"({"severityLabel":["HIGH"]})",
       R"(alert 2 of the list is malformed: its "severityLabel" is not a text)"},
      {"condition as an object", R"({"condition":{"op":">"}})",
       R"(alert 2 of the list is malformed: its "condition" is not a text)"},
      // Several wrong members: the first in the record's order is named,
      // wherever it stands in the object.
      {"the first member of the record is named", R"({"condition":1,"severityLabel":2,"enabled":"no"})",
       R"(alert 2 of the list is malformed: its "enabled" is not true or false)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto decoded = DecodeAlerts(std::string_view(R"({"alerts":[{"name":"ok"},)" + c.alert + R"(,{"name":5}]})"));
    ASSERT_FALSE(decoded.has_value());
    EXPECT_EQ(decoded.error(), c.reason);
  }
}

TEST(AlertsDecoding, EmptyListStaysPresent) {
  // An empty list stays present, unlike the absent list of a body with no list.
  auto alerts = DecodeAlerts(std::string_view(R"({"alerts":[]})"));
  ASSERT_TRUE(alerts.has_value());
  ASSERT_TRUE(alerts->alerts.has_value());
  EXPECT_TRUE(alerts->alerts->empty());
}

TEST(AlertsErrorDecoding, ReadsTheErrorMemberOnlyWhenItIsText) {
  // Decoding an error body never fails. A non-text "error" member or a non-JSON body leaves Error
  // empty.
  EXPECT_EQ(DecodeAlertsError(R"({"error":"Unauthorized","status":"401"})").Error, "Unauthorized");
  EXPECT_EQ(DecodeAlertsError(R"({"error":401})").Error, "");
  EXPECT_EQ(DecodeAlertsError("<html>oops</html>").Error, "");
}

TEST(AlertsEncoding, WritesKeysInFieldOrderAndNullForAnAbsentList) {
  Alert a{"metric", "cpu", true, "high", "x"};
  EXPECT_EQ(ToJSON(a).dump(), R"({"type":"metric","name":"cpu","enabled":true,"severityLabel":"high","condition":"x"})");
  // An absent list is written as null, and an empty one as [].
  EXPECT_EQ(ToJSON(Alerts{}).dump(), R"({"alerts":null})");
  EXPECT_EQ(ToJSON(Alerts{std::vector<Alert>{}}).dump(), R"({"alerts":[]})");
}

}  // namespace
}  // namespace monitoring::models
