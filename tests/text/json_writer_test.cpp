/*
 * Checks that JSONTextWriter, fed a value one event at a time through the JSONValueSink calls,
 * writes the same text that ToJSONText writes for the equivalent map-based json. handOver replays
 * an ordered_json in its source member order, so the writer itself must sort members by key bytes.
 * generic builds the matching json value with every number as a double. The writer sends its text
 * to the string attached by WriteTo before the first event, and it can start at a nonzero indent
 * depth. EndObject reports repeated keys by returning false, and Reset readies the writer for a
 * new value.
 */
#include "text/json_writer.hpp"

#include <string>

#include <gtest/gtest.h>

namespace monitoring::text {
namespace {

using nlohmann::json;
using nlohmann::ordered_json;

// Hands a value over in its own member order (an ordered_json keeps the
// order of its text), numbers as doubles.
void handOver(const ordered_json& value, JSONValueSink& sink) {
  // Members go out in source order, so the writer has to do the sorting. EndObject is expected to
  // succeed because these inputs hold no repeated key.
  if (value.is_object()) {
    sink.BeginObject();
    for (auto it = value.begin(); it != value.end(); ++it) {
      sink.Key(it.key());
      handOver(it.value(), sink);
    }
    EXPECT_TRUE(sink.EndObject());
  } else if (value.is_array()) {
    sink.BeginArray();
    for (const auto& element : value) handOver(element, sink);
    sink.EndArray();
  } else if (value.is_string()) {
    sink.String(value.get_ref<const std::string&>());
  } else if (value.is_number()) {
    // Every number reaches the writer as a double. generic converts numbers the same way, so both
    // sides of the comparison see the same values.
    sink.Number(value.get<double>());
  } else if (value.is_boolean()) {
    sink.Bool(value.get<bool>());
  } else {
    sink.Null();
  }
}

// The generic value ToJSONText writes: a map, numbers as doubles.
json generic(const ordered_json& value) {
  // Building into json sorts members by key bytes, which is the order the writer must produce from
  // unsorted events.
  if (value.is_object()) {
    json out = json::object();
    for (auto it = value.begin(); it != value.end(); ++it) out[it.key()] = generic(it.value());
    return out;
  }
  if (value.is_array()) {
    json out = json::array();
    for (const auto& element : value) out.push_back(generic(element));
    return out;
  }
  if (value.is_number()) return value.get<double>();
  return json(value);
}

TEST(JSONTextWriter, WritesWhatToJSONTextWritesForTheGenericValue) {
  const struct {
    const char* name;
    const char* text;
  } cases[] = {
      {"scalars", R"([1,-0.0,1e21,1e-7,0.1,"<&>",true,false,null])"},
      {"members out of order, nested", R"({"z":{"b":[1,{"y":2,"x":[]}],"a":{}},"m":"\u2028","a":[[]],"":0})"},
      {"empty containers", R"({"a":{},"b":[],"c":[{}]})"},
      {"keys that order by bytes", R"({"é":1,"e":2,"E":3,"e\u0000":4,"ee":5})"},
      {"controls and bidirectional marks", R"({"\u001b[2J":"\u007f\u0085\u202e"})"},
      {"a lone value", R"("text")"},
  };
  // The second set turns on every other flag with escapeHTML off. It covers the indented path and
  // every escape switch in one pass.
  const JsonTextOptions forms[] = {
      {},
      {.indent = true, .escapeHTML = false, .escapeDELAndC1 = true, .escapeBidi = true},
  };
  for (const auto& c : cases) {
    for (const auto& options : forms) {
      SCOPED_TRACE(std::string(c.name) + (options.indent ? " / indented" : " / compact"));
      const ordered_json value = ordered_json::parse(c.text);
      std::string out;
      JSONTextWriter writer(options);
      // The writer's text reaches out through the string attached here.
      writer.WriteTo(out);
      handOver(value, writer);
      EXPECT_EQ(out, ToJSONText(generic(value), options));
    }
  }
}

// With a starting depth of 1, the writer indents as if its value were an element of a top-level
// array. Wrapping its output in "[\n  " and "\n]" must therefore give ToJSONText's indented text
// for that array, with members sorted a before b.
TEST(JSONTextWriter, IndentsFromTheDepthItIsGiven) {
  std::string out = "[\n  ";
  JSONTextWriter writer({.indent = true}, 1);
  writer.WriteTo(out);
  handOver(ordered_json::parse(R"({"b":[1],"a":2})"), writer);
  out += "\n]";
  EXPECT_EQ(out, ToJSONText(json::parse(R"([{"a":2,"b":[1]}])"), {.indent = true}));
}

// Every level indents two more blanks, also past the depth whose blanks the
// writer keeps ready, in arrays and objects, members sorted or not.
TEST(JSONTextWriter, IndentsEveryLevelOfADeepValue) {
  for (int levels : {1, 31, 32, 33, 40}) {
    for (bool objects : {false, true}) {
      SCOPED_TRACE(std::to_string(levels) + (objects ? " objects" : " arrays"));
      std::string text, expected;
      for (int i = 0; i < levels; ++i) {
        // Each object level lists "z" before the nested "a", so the writer must reorder at every
        // depth. For one level the expected text is "{\n  \"a\": null,\n  \"z\": 1\n}", and for
        // one array level it is "[\n  1,\n  null\n]".
        text += objects ? R"({"z":1,"a":)" : "[1,";
        expected += (objects ? "{\n" : "[\n") + std::string(2 * (i + 1), ' ');
        expected += objects ? "\"a\": " : "1,\n" + std::string(2 * (i + 1), ' ');
      }
      text += "null";
      expected += "null";
      for (int i = levels - 1; i >= 0; --i) {
        text += objects ? "}" : "]";
        if (objects) expected += ",\n" + std::string(2 * (i + 1), ' ') + "\"z\": 1";
        expected += "\n" + std::string(2 * i, ' ') + (objects ? "}" : "]");
      }
      std::string out;
      JSONTextWriter writer({.indent = true});
      writer.WriteTo(out);
      handOver(ordered_json::parse(text), writer);
      EXPECT_EQ(out, expected);
    }
  }
}

// A repeated key makes EndObject return false whether the copies are adjacent, apart, or follow
// keys already in order. The same holds when the object sits inside other open containers.
TEST(JSONTextWriter, RefusesAnObjectWithARepeatedKey) {
  const struct {
    const char* name;
    std::vector<std::string> keys;
  } cases[] = {
      {"in a row", {"a", "a"}},
      {"apart", {"b", "a", "b"}},
      {"after sorted ones", {"a", "b", "c", "b"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (bool nested : {false, true}) {
      std::string out;
      JSONTextWriter writer({});
      writer.WriteTo(out);
      if (nested) {
        writer.BeginArray();
        writer.BeginObject();
        writer.Key("outer");
      }
      writer.BeginObject();
      for (const auto& key : c.keys) {
        writer.Key(key);
        writer.Number(1);
      }
      EXPECT_FALSE(writer.EndObject());
    }
  }
  // After Reset the writer starts afresh.
  std::string out;
  JSONTextWriter writer({});
  writer.WriteTo(out);
  writer.BeginObject();
  writer.Key("k");
  writer.BeginObject();
  // Reset drops the open containers. The expectation shows that later events still reach the
  // string given to WriteTo, which the test empties itself.
  writer.Reset();
  out.clear();
  handOver(ordered_json::parse(R"({"b":1,"a":[2]})"), writer);
  EXPECT_EQ(out, R"({"a":[2],"b":1})");
}

}  // namespace
}  // namespace monitoring::text
