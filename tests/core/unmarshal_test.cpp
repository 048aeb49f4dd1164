#include <gtest/gtest.h>

#include "core/core.hpp"
#include "support/date_time_text.hpp"

namespace monitoring::core {
namespace {

struct Item {
  static constexpr const char* kQualifiedName = "testv1.Item";
  std::optional<std::string> Name;
  std::optional<std::int64_t> Count;
  std::optional<DateTime> Created;
};

Status UnmarshalItem(const RawObject& raw, std::shared_ptr<Item>& slot) {
  auto item = std::make_shared<Item>();
  if (auto s = UnmarshalPrimitive(raw, "name", item->Name); !s) return s;
  if (auto s = UnmarshalPrimitive(raw, "count", item->Count); !s) return s;
  if (auto s = UnmarshalPrimitive(raw, "created", item->Created); !s) return s;
  slot = std::move(item);
  return {};
}

struct Page {
  static constexpr const char* kQualifiedName = "testv1.Page";
  std::optional<std::string> Cursor;
  std::vector<Item> Items;
  std::shared_ptr<Item> First;
  std::map<std::string, nlohmann::json> Extra;
};

Status UnmarshalPage(const RawObject& raw, std::shared_ptr<Page>& slot) {
  auto page = std::make_shared<Page>();
  if (auto s = UnmarshalPrimitive(raw, "cursor", page->Cursor); !s) return s;
  if (auto s = UnmarshalModel(raw, "items", page->Items, DecoderOf(&UnmarshalItem)); !s) return s;
  if (auto s = UnmarshalModel(raw, "first", page->First, DecoderOf(&UnmarshalItem)); !s) return s;
  if (auto s = UnmarshalPrimitive(raw, "extra", page->Extra); !s) return s;
  slot = std::move(page);
  return {};
}

Result<std::shared_ptr<Page>> DecodePage(const char* text) {
  std::shared_ptr<Page> page;
  if (auto s = UnmarshalModel(nlohmann::json::parse(text), "", page, DecoderOf(&UnmarshalPage)); !s) {
    return Fail(s.error());
  }
  return page;
}

TEST(UnmarshalModelTest, AbsentAndNullPropertiesLeaveFieldsAbsent) {
  struct Case {
    const char* name;
    const char* json;
  } cases[] = {
      {"all absent", "{}"},
      {"all null", R"({"cursor":null,"items":null,"first":null,"extra":null})"},
      {"undeclared ignored", R"({"other":[1,2,3]})"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto page = DecodePage(c.json);
    ASSERT_TRUE(page.has_value()) << page.error().message;
    ASSERT_NE(*page, nullptr);
    EXPECT_FALSE((*page)->Cursor.has_value());
    EXPECT_TRUE((*page)->Items.empty());
    EXPECT_EQ((*page)->First, nullptr);
    EXPECT_TRUE((*page)->Extra.empty());
  }
}

TEST(UnmarshalModelTest, DecodesNestedRecordsListsAndGenericValues) {
  auto page = DecodePage(
      R"({"cursor":"c","items":[{"name":"a","count":3},null,{"created":"2024-03-01T10:20:30.123Z"}],
          "first":{"name":"f"},"extra":{"n":1,"o":{"k":[2]}}})");
  ASSERT_TRUE(page.has_value()) << page.error().message;
  const Page& p = **page;
  EXPECT_EQ(p.Cursor, "c");
  ASSERT_EQ(p.Items.size(), 3u);
  EXPECT_EQ(p.Items[0].Name, "a");
  EXPECT_EQ(p.Items[0].Count, 3);
  EXPECT_FALSE(p.Items[1].Name.has_value());
  ASSERT_TRUE(p.Items[2].Created.has_value());
  EXPECT_EQ(FormatDateTime(*p.Items[2].Created), "2024-03-01T10:20:30.123Z");
  ASSERT_NE(p.First, nullptr);
  EXPECT_EQ(p.First->Name, "f");
  EXPECT_TRUE(p.Extra.at("n").is_number_float());
  EXPECT_TRUE(p.Extra.at("o")["k"][0].is_number_float());
}

TEST(UnmarshalModelTest, FailuresNamePropertyAndRecordType) {
  struct Case {
    const char* name;
    const char* json;
    std::string error;
  } cases[] = {
      {"text where integer expected", R"({"first":{"count":"7"}})",
       "error unmarshalling testv1.Page: error unmarshalling property 'first' as testv1.Item: error unmarshalling property 'count': cannot "
       "unmarshal string into a value of type int64"},
      {"fraction where integer expected", R"({"items":[{"count":1.5}]})",
       "error unmarshalling testv1.Page: error unmarshalling property 'items' as testv1.Item: error unmarshalling property 'count': cannot "
       "unmarshal number 1.5 into a value of type int64"},
      {"failing list element", R"({"items":[{"name":"ok"},{"name":5}]})",
       "error unmarshalling testv1.Page: error unmarshalling property 'items' as testv1.Item: error unmarshalling property 'name': cannot "
       "unmarshal number into a value of type string"},
      {"list that is not a list", R"({"items":{"name":"x"}})",
       "error unmarshalling testv1.Page: error unmarshalling property 'items' as testv1.Item: cannot unmarshal object into a list of raw objects"},
      {"bad date-time", R"({"first":{"created":"01.02.2024 10:00:00"}})",
       "error unmarshalling testv1.Page: error unmarshalling property 'first' as testv1.Item: error unmarshalling property 'created': parsing time "
       "\"01.02.2024 10:00:00\": no accepted date-time layout matches"},
      {"top level text property wrong", R"({"cursor":1})",
       "error unmarshalling testv1.Page: error unmarshalling property 'cursor': cannot unmarshal number into a "
       "value of type string"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto page = DecodePage(c.json);
    ASSERT_FALSE(page.has_value());
    EXPECT_EQ(page.error().message, c.error);
  }
}

TEST(UnmarshalModelTest, MapsOfRecordsAndOfRecordListsDecodePerEntry) {
  const RawObject raw = nlohmann::json::parse(
      R"({"byName":{"a":{"name":"x"},"b":null},"lists":{"l":[{"count":1},{"count":2}],"empty":[]}})");
  std::map<std::string, std::shared_ptr<Item>> byName;
  ASSERT_TRUE(UnmarshalModel(raw, "byName", byName, DecoderOf(&UnmarshalItem)).has_value());
  ASSERT_EQ(byName.size(), 2u);
  EXPECT_EQ(byName["a"]->Name, "x");
  EXPECT_EQ(byName["b"], nullptr);  // a null entry stays absent

  std::map<std::string, std::vector<Item>> lists;
  ASSERT_TRUE(UnmarshalModel(raw, "lists", lists, DecoderOf(&UnmarshalItem)).has_value());
  ASSERT_EQ(lists["l"].size(), 2u);
  EXPECT_EQ(lists["l"][1].Count, 2);
  EXPECT_TRUE(lists["empty"].empty());

  const RawObject bad = nlohmann::json::parse(R"({"byName":{"a":{"count":"x"}}})");
  auto failed = UnmarshalModel(bad, "byName", byName, DecoderOf(&UnmarshalItem));
  ASSERT_FALSE(failed.has_value());
  EXPECT_NE(failed.error().message.find("property 'a' as testv1.Item"), std::string::npos) << failed.error().message;
}

TEST(UnmarshalModelTest, InputThatIsNotAnObjectAndEmptyPropertyName) {
  std::shared_ptr<Page> page;
  auto status = UnmarshalModel(nlohmann::json::array(), "", page, DecoderOf(&UnmarshalPage));
  ASSERT_FALSE(status.has_value());
  EXPECT_EQ(status.error().message,
            "error unmarshalling testv1.Page: expected 'rawInput' to be a raw object but was array");
  std::optional<std::string> slot;
  auto empty = UnmarshalPrimitive(nlohmann::json::object(), "", slot);
  ASSERT_FALSE(empty.has_value());
  EXPECT_EQ(empty.error().message, "the 'propertyName' parameter is required");
}

TEST(DateTimeLayouts, AcceptedFormsAndTheirInstants) {
  struct Case {
    const char* text;
    const char* utc;  // nullptr: must fail
  } cases[] = {
      {"2024-03-01T10:20:30.123456Z", "2024-03-01T10:20:30.123Z"},
      {"2024-03-01T10:20:30.123456+01:00", "2024-03-01T09:20:30.123Z"},
      {"2024-03-01T10:20:30.123456+0100", "2024-03-01T09:20:30.123Z"},
      {"2024-03-01T10:20:30.123Z", "2024-03-01T10:20:30.123Z"},
      {"2024-03-01T10:20:30.123-0230", "2024-03-01T12:50:30.123Z"},
      {"2024-03-01T10:20:30Z", "2024-03-01T10:20:30.000Z"},
      {"2024-03-01T10:20:30.5-05:00", "2024-03-01T15:20:30.500Z"},
      {"2024-03-01T10:20:30.123456789Z", "2024-03-01T10:20:30.123Z"},
      {"2024-03-01T10:20:30", "2024-03-01T10:20:30.000Z"},
      {"2024-03-01T10:20Z", "2024-03-01T10:20:00.000Z"},
      {"2024-03-01T10:20", "2024-03-01T10:20:00.000Z"},
      {"2024-03-01T10:20:30.123+02", "2024-03-01T08:20:30.123Z"},
      {"2024-03-01T10:20:30+0200", "2024-03-01T08:20:30.000Z"},
      {"2024-03-01T10:20:30-02", "2024-03-01T12:20:30.000Z"},
      {"2024-03-01T10:20+01:00", "2024-03-01T09:20:00.000Z"},
      {"2024-03-01T10:20+0100", "2024-03-01T09:20:00.000Z"},
      {"2024-03-01T10:20+01", "2024-03-01T09:20:00.000Z"},
      {"2024-03-01 10:20:30", "2024-03-01T10:20:30.000Z"},
      {"2024-03-01 10:20:30.25", "2024-03-01T10:20:30.250Z"},
      {"", "1970-01-01T00:00:00.000Z"},
      {"01.03.2024 10:20:30", nullptr},
      {"2024-03-01", nullptr},
      {"2024-02-30T10:20:30Z", nullptr},
      {"2024-03-01T24:00:00Z", nullptr},
      {"2024-03-01T10:20:30.Z", nullptr},
      {"2024-03-01T10:20:30Z trailing", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto parsed = ParseDateTime(c.text);
    if (!c.utc) {
      EXPECT_FALSE(parsed.has_value());
      continue;
    }
    ASSERT_TRUE(parsed.has_value()) << parsed.error().message;
    EXPECT_EQ(FormatDateTime(*parsed), c.utc);
  }
  EXPECT_EQ(ParseDateTime("2024-03-01T10:20:30.123456789Z")->instant.time_since_epoch().count() % 1000000000,
            123456789);
}

struct UpdateOptions {
  std::optional<std::string> ID;
  std::vector<FieldCheck> ValidationChecks() const {
    return {RequiredField("UpdateResourceInstanceOptions", "ID", ID, true)};
  }
};
struct PlainOptions {};

TEST(ValidateStructTest, NilRequiredAndNotEmpty) {
  const std::string prefix = "updateResourceInstanceOptions failed validation:\n";
  struct Case {
    const char* name;
    std::optional<std::string> id;
    std::string error;
  } cases[] = {
      {"present", "abc", ""},
      {"absent", std::nullopt,
       prefix + "Key: 'UpdateResourceInstanceOptions.ID' Error:Field validation for 'ID' failed on the 'required' tag"},
      {"empty", "",
       prefix + "Key: 'UpdateResourceInstanceOptions.ID' Error:Field validation for 'ID' failed on the 'ne' tag"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    UpdateOptions options{c.id};
    auto status = ValidateStruct(&options, "updateResourceInstanceOptions");
    if (c.error.empty()) {
      EXPECT_TRUE(status.has_value());
    } else {
      ASSERT_FALSE(status.has_value());
      EXPECT_EQ(status.error().message, c.error);
    }
  }
  auto nil = ValidateStruct<UpdateOptions>(nullptr, "updateResourceInstanceOptions");
  ASSERT_FALSE(nil.has_value());
  EXPECT_EQ(nil.error().message, "updateResourceInstanceOptions cannot be nil");
  PlainOptions plain;
  EXPECT_TRUE(ValidateStruct(&plain, "searchOptions").has_value());
  EXPECT_TRUE(IsNil(std::shared_ptr<int>()));
  EXPECT_TRUE(IsNil(std::optional<int>()));
  EXPECT_FALSE(IsNil(std::optional<int>(0)));
}

}  // namespace
}  // namespace monitoring::core
