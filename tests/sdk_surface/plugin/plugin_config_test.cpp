/*
 * Tests the plugin's JSON key-value store, pluginConfig, over a file in a fresh temporary
 * directory. The store reads on first use; when the file is missing, that first use creates an
 * owner-only directory and an empty object. Each Set or Erase rewrites the whole file indented.
 * Typed getters return a value with an optional error: they convert strings, numbers and booleans
 * where they can, and otherwise report an invalid-type error carrying the key and expected type. A
 * failed save keeps the change in memory, and a file that does not decode as an object is never
 * overwritten.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "sdk_surface/plugin/plugin_config.hpp"

namespace monitoring::sdk::plugin {
namespace {

namespace fs = std::filesystem;

class PluginConfigTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("plugin-config-" + std::to_string(::getpid()) + "-" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // The directory is only cleared, not created, so first use must create plugins/monitoring
    // itself.
    fs::remove_all(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::string path() const { return (dir_ / "plugins" / "monitoring" / "config.json").string(); }
  void writeFile(const std::string& text) {
    fs::create_directories(fs::path(path()).parent_path());
    std::ofstream(path()) << text;
  }
  std::string readFile() {
    std::ifstream in(path());
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

  fs::path dir_;
};

TEST_F(PluginConfigTest, FirstUseCreatesDirectoryAndEmptyObject) {
  pluginConfig store(path());
  // Construction alone creates nothing; the Get on the next line is the first use.
  EXPECT_FALSE(fs::exists(path()));  // nothing happens before the first use
  EXPECT_FALSE(store.Get("a").has_value());
  EXPECT_EQ(readFile(), "{}");
  // Masking with perms::all drops special bits, and the created directory must be exactly owner
  // read, write and execute.
  EXPECT_EQ(fs::status(fs::path(path()).parent_path()).permissions() & fs::perms::all, fs::perms::owner_all);
}

TEST_F(PluginConfigTest, SetAndEraseRewriteTheWholeFileIndented) {
  pluginConfig store(path());
  ASSERT_TRUE(store.Set("b", "x<y"));
  ASSERT_TRUE(store.Set("a", 1));
  EXPECT_EQ(readFile(), "{\n  \"a\": 1,\n  \"b\": \"x\\u003cy\"\n}");
  // Erasing a missing key still succeeds and leaves the file content as it was.
  ASSERT_TRUE(store.Erase("missing"));
  EXPECT_EQ(readFile(), "{\n  \"a\": 1,\n  \"b\": \"x\\u003cy\"\n}");
  ASSERT_TRUE(store.Erase("b"));
  EXPECT_EQ(readFile(), "{\n  \"a\": 1\n}");
  pluginConfig reread(path());
  EXPECT_EQ(reread.GetInt("a").value, 1);
}

TEST_F(PluginConfigTest, TypedGettersConvertOrReportTheType) {
  writeFile(R"({"hex":"0x10","pos":2.9,"neg":-2.9,"abc":"abc","t":true,"f15":1.5,"arr":[1,"2"],
               "yes":"yes","nul":null,"under":"1_000","bin":"-0b101","oct":"0o17","lead":"017",
               "big":"4294967296","bigNum":3e10,"tenth":0.1,"T":"T","zero":"0","floatText":"2.5e1",
               "obj":{"k":1,"s":"v"},"objBad":{"k":[1]},"strs":["a",2,true],"ints":[1,"0x2",3.7],
               "dunder":"1__0"})");
  pluginConfig store(path());
  struct IntCase {
    const char* key;
    int want;
    bool ok;
  };
  // Traced rules: "0x10" is 16; 2.9 and -2.9 truncate toward zero to 2 and -2. "1_000" reads as
  // 1000 but "1__0" fails, and "017" is octal 15 like "0o17". "4294967296" and 3e10 are rejected,
  // and true is not an int. A missing key or null gives 0 with no error.
  for (auto c : std::vector<IntCase>{{"hex", 16, true}, {"pos", 2, true}, {"neg", -2, true}, {"abc", 0, false},
                                     {"under", 1000, true}, {"bin", -5, true}, {"oct", 15, true}, {"lead", 15, true},
                                     {"big", 0, false}, {"bigNum", 0, false}, {"missing", 0, true},
                                     {"nul", 0, true}, {"t", 0, false}, {"dunder", 0, false}}) {
    SCOPED_TRACE(c.key);
    auto got = store.GetInt(c.key);
    EXPECT_EQ(got.value, c.want);
    EXPECT_EQ(got.ok(), c.ok);
  }
  auto abc = store.GetInt("abc");
  ASSERT_FALSE(abc.ok());
  EXPECT_EQ(abc.error->kind, ErrorKind::InvalidType);
  // The message names the key, the expected type int and the type found, string.
  EXPECT_EQ(abc.error->message, "plugin config: invalid type of value for key 'abc', expected type int, but got string");
  EXPECT_EQ(AsInvalidTypeError(*abc.error)->Key, "abc");

  struct StringCase {
    const char* key;
    std::string want;
    bool ok;
  };
  // Non-string scalars turn into text: true as "true", 3e10 as "30000000000" with no exponent, 0.1
  // as "0.1". An array is an error whose expected type is string.
  for (auto c : std::vector<StringCase>{{"t", "true", true}, {"f15", "1.5", true}, {"bigNum", "30000000000", true},
                                        {"tenth", "0.1", true}, {"arr", "", false}, {"missing", "", true}}) {
    SCOPED_TRACE(c.key);
    auto got = store.GetString(c.key);
    EXPECT_EQ(got.value, c.want);
    EXPECT_EQ(got.ok(), c.ok);
    if (!c.ok) {
      EXPECT_EQ(AsInvalidTypeError(*got.error)->ExpectedType, "string");
    }
  }

  // With a value of the wrong kind, the default comes back together with the error; only a missing
  // key gives the default with no error.
  auto yes = store.GetBoolWithDefault("yes", true);
  EXPECT_TRUE(yes.value);
  ASSERT_FALSE(yes.ok());
  EXPECT_EQ(AsInvalidTypeError(*yes.error)->ExpectedType, "bool");
  EXPECT_TRUE(store.GetBoolWithDefault("missing", true).value);
  EXPECT_TRUE(store.GetBoolWithDefault("missing", true).ok());
  // The texts "T" and "0" parse as booleans, but a JSON number never counts as one.
  EXPECT_TRUE(store.GetBool("T").value);
  EXPECT_FALSE(store.GetBool("zero").value);
  EXPECT_FALSE(store.GetBool("pos").ok());  // numbers are not booleans

  // "2.5e1" reads as 25, and a bad value yields the default plus an error.
  EXPECT_DOUBLE_EQ(store.GetFloat("floatText").value, 25);
  EXPECT_DOUBLE_EQ(store.GetFloatWithDefault("abc", 7.5).value, 7.5);
  EXPECT_FALSE(store.GetFloatWithDefault("abc", 7.5).ok());

  EXPECT_EQ(store.GetStringSlice("strs").value, (std::vector<std::string>{"a", "2", "true"}));
  // Each element converts by the int rules: 1, "0x2" as 2, and 3.7 truncated to 3. One failing
  // element, such as "a" in strs, makes the whole slice empty with error type []int.
  EXPECT_EQ(store.GetIntSlice("ints").value, (std::vector<int>{1, 2, 3}));
  auto badInts = store.GetIntSlice("strs");
  EXPECT_TRUE(badInts.value.empty());
  EXPECT_EQ(AsInvalidTypeError(*badInts.error)->ExpectedType, "[]int");
  // Map values turn into text as in GetString, so 1 becomes "1"; a nested array fails the whole
  // map.
  EXPECT_EQ(store.GetStringMapString("obj").value, (std::map<std::string, std::string>{{"k", "1"}, {"s", "v"}}));
  EXPECT_FALSE(store.GetStringMapString("objBad").ok());
  EXPECT_TRUE(store.GetStringMap("obj").value.is_object());
  EXPECT_FALSE(store.GetStringMap("arr").ok());
  EXPECT_EQ(store.GetSlice("arr").value.size(), 2u);

  // A null value counts as absent for Exists, and GetWithDefault then gives the default.
  EXPECT_FALSE(store.Exists("nul"));
  EXPECT_TRUE(store.Exists("abc"));
  EXPECT_EQ(store.GetWithDefault("nul", "d"), "d");
}

// A text reads as a number exactly when Go's strconv.ParseFloat reads it.
TEST_F(PluginConfigTest, FloatTextReadsWithOneSignAtMost) {
  struct Case {
    const char* name;
    const char* text;
    std::optional<double> want;  // nothing: not a number (NaN checked apart)
  };
  const Case cases[] = {
      {"two signs", "+-1", std::nullopt},
      {"two signs the other way", "-+1", std::nullopt},
      {"two plus signs", "++1", std::nullopt},
      {"two minus signs", "--1", std::nullopt},
      {"a sign alone", "+", std::nullopt},
      {"signed nan", "+nan", std::nullopt},
      {"nan with a payload", "nan(1)", std::nullopt},
      {"exponent without digits", "1e", std::nullopt},
      {"inner blank", "1 ", std::nullopt},
      {"too large", "1e400", std::nullopt},
      {"plus sign", "+1.5", 1.5},
      {"minus sign", "-1", -1},
      {"leading point", ".5", 0.5},
      {"exponent", "-2.5E+2", -250},
      {"too small is zero", "1e-400", 0},
      {"too small with digits before the point", "1000e-400", 0},
      {"just below half the least subnormal", "2.4703282292062327e-324", 0},
      {"rounds up to the least subnormal", "3e-324", 4.9406564584124654e-324},
      {"too small by a huge exponent", "-1e-99999999999999999999", 0},
      {"too large after a point", "0.0001e400", std::nullopt},
      {"too large by its digits", "123456789e301", std::nullopt},
      {"too large by a huge exponent", "1e99999999999999999999", std::nullopt},
      {"infinity with a sign", "+Inf", INFINITY},
      {"long infinity", "-infinity", -INFINITY},
  };
  nlohmann::json doc = nlohmann::json::object();
  // Each text is stored as a JSON string under its case name, so GetFloat parses text rather than
  // reading a JSON number.
  for (const auto& c : cases) doc[c.name] = c.text;
  doc["nan"] = "NaN";
  writeFile(doc.dump());
  pluginConfig store(path());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto got = store.GetFloat(c.name);
    if (!c.want) {
      // Every rejected text must report an error and yield exactly 0.
      EXPECT_FALSE(got.ok()) << got.value;
      EXPECT_EQ(got.value, 0);
      continue;
    }
    ASSERT_TRUE(got.ok()) << got.error->message;
    // Exact equality holds because underflow must give exactly zero and "3e-324" must round to the
    // least subnormal.
    EXPECT_EQ(got.value, *c.want);
  }
  // NaN is checked apart since it never equals itself; plain "NaN" is accepted while "+nan" and
  // "nan(1)" are not.
  auto nan = store.GetFloat("nan");
  ASSERT_TRUE(nan.ok());
  EXPECT_TRUE(std::isnan(nan.value));
}

// A save that fails says why, and the change still serves this process.
TEST_F(PluginConfigTest, FailedSaveReportsTheCauseAndKeepsTheChangeInMemory) {
  struct Case {
    const char* name;
    bool loadFirst;  // the file is read before a directory takes its place
  };
  // Without loadFirst, the file becomes a directory before any read, so the store never sees
  // "kept"; with loadFirst, the store has already read it.
  for (const Case c : {Case{"directory before the first use", false}, Case{"directory after the load", true}}) {
    SCOPED_TRACE(c.name);
    fs::remove_all(dir_);
    writeFile("{\"kept\": 1}");
    pluginConfig store(path());
    if (c.loadFirst) {
      ASSERT_EQ(store.GetInt("kept").value, 1);
    }
    fs::remove(path());
    // A directory at the file's own path makes the write fail.
    fs::create_directories(path());
    auto saved = store.Set("k", "v");
    ASSERT_FALSE(saved);
    const std::string prefix = "Unable to save plugin config: ";
    // rfind with position 0 checks that the message starts with the prefix.
    ASSERT_EQ(saved.error().message.rfind(prefix, 0), 0u) << saved.error().message;
    EXPECT_GT(saved.error().message.size(), prefix.size()) << "the cause follows";
    EXPECT_EQ(store.GetString("k").value, "v");
    // kept reads as 1 only when the load ran before the swap; otherwise the store holds no such
    // key and answers 0.
    EXPECT_EQ(store.GetInt("kept").value, c.loadFirst ? 1 : 0);
    EXPECT_TRUE(fs::is_directory(path())) << "nothing is written over it";
  }
}

TEST_F(PluginConfigTest, FileThatDoesNotDecodeIsNeverOverwritten) {
  // Broken JSON and a JSON array both fail to decode as an object; reads find nothing, and Set
  // must fail without touching the file.
  for (const char* content : {"{not json", "[1,2]"}) {
    SCOPED_TRACE(content);
    writeFile(content);
    pluginConfig store(path());
    EXPECT_FALSE(store.Get("a").has_value());
    auto saved = store.Set("a", 1);
    ASSERT_FALSE(saved);
    EXPECT_EQ(saved.error().message.rfind("Unable to save plugin config: ", 0), 0u) << saved.error().message;
    EXPECT_EQ(readFile(), content);
  }
}

}  // namespace
}  // namespace monitoring::sdk::plugin
