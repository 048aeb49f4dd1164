// Go-style flag parsing: dash forms, values, switches, alternatives and errors.
#include "sdk/cli/flag_set.hpp"

#include <gtest/gtest.h>

namespace monitoring::sdk::cli {
namespace {

// Two flags have alternatives: region with r, and the switch all-resource-groups with arg. The
// expected values and error texts below rely on these names.
std::vector<Flag> sampleFlags() {
  return {StringFlag("region,r", "region"), StringFlag("g", "group"), BoolFlag("all-resource-groups,arg", "all"),
          BoolFlag("quiet", "quiet"), StringFlag("output", "output")};
}

// values maps each given name (either form) to its expected Value, rest is Args() after parsing,
// and an empty error means parsing must succeed.
struct ParseCase {
  std::string name;
  std::vector<std::string> args;
  std::map<std::string, std::string> values;  // expected values of given flags
  std::vector<std::string> rest;
  std::string error;  // empty: parsing succeeds
};

TEST(FlagSetParse, ReadsFlagsTheWayGoDoes) {
  // One dash and two read alike, and error texts always use one dash. A switch never takes the
  // next word. Parsing stops at the first plain word, "--" is consumed, and "-" is a plain word.
  // Control characters typed by the user come back as backslash escapes.
  const std::vector<ParseCase> cases = {
      {"two dashes, value as next argument", {"--region", "eu-gb"}, {{"region", "eu-gb"}, {"r", "eu-gb"}}, {}, ""},
      {"one dash for a long name", {"-region", "eu-gb"}, {{"region", "eu-gb"}}, {}, ""},
      {"value after equals", {"--region=eu-gb"}, {{"region", "eu-gb"}, {"r", "eu-gb"}}, {}, ""},
      {"equals keeps later equals in the value", {"--output=a=b"}, {{"output", "a=b"}}, {}, ""},
      {"empty value after equals", {"--output="}, {{"output", ""}}, {}, ""},
      {"short alternative fills the long name", {"-r", "us-south"}, {{"region", "us-south"}}, {}, ""},
      {"-g and --g are one flag", {"--g", "Default"}, {{"g", "Default"}}, {}, ""},
      {"single dash g", {"-g", "Default"}, {{"g", "Default"}}, {}, ""},
      {"switch without value", {"--quiet"}, {{"quiet", "true"}}, {}, ""},
      {"switch set to false", {"--quiet=false"}, {}, {}, ""},
      {"switch takes no separate value", {"--quiet", "false"}, {{"quiet", "true"}}, {"false"}, ""},
      {"switch alternative", {"--arg"}, {{"all-resource-groups", "true"}, {"arg", "true"}}, {}, ""},
      {"value may start with a dash", {"--output", "--quiet"}, {{"output", "--quiet"}}, {}, ""},
      {"last of repeated values wins", {"--output", "a", "--output", "b"}, {{"output", "b"}}, {}, ""},
      {"stops at first plain argument", {"x", "--output", "json"}, {}, {"x", "--output", "json"}, ""},
      {"double dash ends flags and is consumed", {"--", "--quiet"}, {}, {"--quiet"}, ""},
      {"single dash is a plain argument", {"-", "--quiet"}, {}, {"-", "--quiet"}, ""},
      {"unknown flag", {"--bogus"}, {}, {}, "flag provided but not defined: -bogus"},
      {"unknown flag keeps one dash in the text", {"-bogus=1"}, {}, {}, "flag provided but not defined: -bogus"},
      {"missing value", {"--region"}, {}, {}, "flag needs an argument: -region"},
      {"bad switch value", {"--quiet=yes"}, {}, {}, "invalid boolean value \"yes\" for -quiet: parse error"},
      {"three dashes", {"---quiet"}, {}, {}, "bad flag syntax: ---quiet"},
      // What was typed is echoed visible: it cannot drive the terminal.
      {"unknown flag with an escape sequence", {"--\x1b]0;PWNED\x07"}, {}, {},
       "flag provided but not defined: -\\x1b]0;PWNED\\x07"},
      {"switch value with an escape sequence", {"--quiet=\x1b[2J\xe2\x80\xae"}, {}, {},
       "invalid boolean value \"\\x1b[2J\\u202e\" for -quiet: parse error"},
      {"bad syntax with a line break", {"---\nforged"}, {}, {}, "bad flag syntax: ---\\nforged"},
      {"both forms of one flag", {"--region", "a", "-r", "b"}, {}, {},
       "Cannot use two forms of the same flag: r region"},
      {"both forms of one switch", {"--arg", "--all-resource-groups"}, {}, {},
       "Cannot use two forms of the same flag: arg all-resource-groups"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto flags = sampleFlags();
    FlagSet set(flags);
    auto status = set.Parse(c.args);
    // Normalize runs only when Parse succeeded. It fills the other name of a pair (region and r
    // both read eu-gb) and reports when both forms were given.
    if (status) status = set.Normalize(flags);
    if (!c.error.empty()) {
      ASSERT_FALSE(status);
      EXPECT_EQ(status.error().message, c.error);
      // Each of these failures, from Parse or from Normalize, must be of kind Usage.
      EXPECT_EQ(status.error().kind, ErrorKind::Usage);
      continue;
    }
    ASSERT_TRUE(status) << status.error().message;
    for (const auto& [name, value] : c.values) {
      EXPECT_TRUE(set.IsSet(name)) << name;
      EXPECT_EQ(set.Value(name), value) << name;
    }
    EXPECT_EQ(set.Args(), c.rest);
  }
}

// A flag not given, and even an undefined name, reads as unset and empty rather than failing.
TEST(FlagSetParse, FlagsNotGivenAreUnsetAndEmpty) {
  const auto flags = sampleFlags();
  FlagSet set(flags);
  ASSERT_TRUE(set.Parse({"--output", "json"}));
  ASSERT_TRUE(set.Normalize(flags));
  EXPECT_FALSE(set.IsSet("region"));
  EXPECT_EQ(set.Value("region"), "");
  EXPECT_FALSE(set.IsSet("quiet"));
  EXPECT_FALSE(set.BoolValue("quiet"));
  EXPECT_FALSE(set.IsSet("undefined"));
  EXPECT_EQ(set.Value("undefined"), "");
}

// A switch takes Go's boolean values; false is the same as not giving it,
// so "--arg=false" never widens a listing to every group.
TEST(FlagSetParse, SwitchesTakeTheirValue) {
  // A false value leaves the switch unset under both names, not just false. The last occurrence
  // wins even across the two names, so "--arg=false --all-resource-groups" is true and is not
  // reported as two forms.
  struct Case {
    const char* name;
    std::vector<std::string> args;
    bool set;
  } cases[] = {
      {"alone", {"--arg"}, true},
      {"=true", {"--arg=true"}, true},
      {"=1", {"--all-resource-groups=1"}, true},
      {"=T", {"--arg=T"}, true},
      {"=false", {"--arg=false"}, false},
      {"=0", {"--all-resource-groups=0"}, false},
      {"=F", {"--arg=F"}, false},
      {"=FALSE", {"--arg=FALSE"}, false},
      {"later false wins", {"--arg", "--arg=false"}, false},
      {"later true wins", {"--arg=false", "--arg"}, true},
      {"false form beside the other name", {"--arg=false", "--all-resource-groups"}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto flags = sampleFlags();
    FlagSet set(flags);
    ASSERT_TRUE(set.Parse(c.args));
    ASSERT_TRUE(set.Normalize(flags));
    for (const char* name : {"arg", "all-resource-groups"}) {
      EXPECT_EQ(set.IsSet(name), c.set) << name;
      EXPECT_EQ(set.BoolValue(name), c.set) << name;
    }
  }
  // An unknown spelling is refused by Parse itself, and the message names the form that was typed.
  FlagSet set(sampleFlags());
  auto refused = set.Parse({"--arg=yes"});
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message, "invalid boolean value \"yes\" for -arg: parse error");
}

TEST(FlagSetParse, BooleanSpellingsFollowGo) {
  // Exactly six spellings each way are accepted. Mixed case such as "tRUE", surrounding space and
  // the empty string are rejected.
  for (std::string text : {"1", "t", "T", "TRUE", "true", "True"}) EXPECT_EQ(ParseBool(text), true) << text;
  for (std::string text : {"0", "f", "F", "FALSE", "false", "False"}) EXPECT_EQ(ParseBool(text), false) << text;
  for (std::string text : {"", "yes", "tRUE", " true"}) EXPECT_FALSE(ParseBool(text)) << text;
}

struct ReorderCase {
  std::string name;
  std::vector<std::string> args;
  std::vector<std::string> expected;
};

// Known flags and their values move ahead of plain words, keeping their order. Unknown flags stay
// with the plain words, nothing moves past "--", and a value flag takes the next word even when it
// looks like a flag.
TEST(ReorderArgs, MovesKnownFlagsBeforePlainArguments) {
  const std::vector<ReorderCase> cases = {
      {"flags after a plain argument", {"extra", "--output", "json"}, {"--output", "json", "extra"}},
      {"switch does not take the next argument", {"--quiet", "extra", "-r", "x"}, {"--quiet", "-r", "x", "extra"}},
      {"equals form stands alone", {"extra", "--region=x", "more"}, {"--region=x", "extra", "more"}},
      {"unknown flags stay with the plain arguments", {"--bogus", "--quiet"}, {"--quiet", "--bogus"}},
      {"nothing moves past a double dash", {"a", "--", "--quiet"}, {"a", "--", "--quiet"}},
      {"value flag at the end keeps no value", {"extra", "--region"}, {"--region", "extra"}},
      {"value that looks like a flag stays a value", {"--output", "--quiet", "x"}, {"--output", "--quiet", "x"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ReorderArgs(sampleFlags(), c.args), c.expected);
  }
}

TEST(FlagHelpLine, NamesGetDashesAndValuePlaceholders) {
  // One-letter names get one dash and longer names two; string flags add " value"; a tab separates
  // the names from the usage. Spaces after a comma in the name are dropped ("help, h").
  const std::vector<std::pair<Flag, std::string>> cases = {
      {StringFlag("region,r", "Region."), "--region value, -r value\tRegion."},
      {StringFlag("g", "Group."), "-g value\tGroup."},
      {BoolFlag("all-resource-groups,arg", "All."), "--all-resource-groups, --arg\tAll."},
      {BoolFlag("quiet", "Quiet."), "--quiet\tQuiet."},
      {BoolFlag("help, h", "show help"), "--help, -h\tshow help"},
  };
  for (const auto& [flag, line] : cases) {
    SCOPED_TRACE(flag.Name);
    EXPECT_EQ(flag.HelpLine(), line);
  }
}

}  // namespace
}  // namespace monitoring::sdk::cli
