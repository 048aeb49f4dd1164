// Prompts over piped input: questions, defaults, conversions, hints and errors.

#include <sstream>

#include <gtest/gtest.h>

#include "sdk/terminal/test_support.hpp"
#include "sdk/terminal/ui.hpp"

namespace monitoring::sdk::terminal {
namespace {

using testing::ScopedCatalogue;
using testing::ScopedColors;

struct Outcome {
  Status status;
  std::string out;
};

Outcome resolve(const std::string& input, Prompt prompt, Destination destination) {
  std::istringstream in(input);
  std::ostringstream out;
  prompt.Reader = &in;
  prompt.ReaderFd = -1;
  prompt.Writer = &out;
  Status status = prompt.Resolve(destination);
  return {status, out.str()};
}

class PromptTest : public ::testing::Test {
 protected:
  ScopedColors off_{false};
  ScopedCatalogue catalogue_;
};

TEST_F(PromptTest, YesNoQuestionOfThePlatformMetricsConfirmation) {
  struct Case {
    const char* name;
    std::string input;
    bool initial;
    bool expected;
    std::string out;
  };
  const std::string q = "Make it the receiver? [y/N]> ";
  const std::string qTrue = "Make it the receiver? [Y/n]> ";
  const Case cases[] = {
      {"yes", "yes\n", false, true, q + "yes\n"},
      {"YES", "YES\n", false, true, q + "YES\n"},
      {"y", "y\n", false, true, q + "y\n"},
      {"Y with a carriage return", "Y\r\n", false, true, q + "Y\n"},
      {"n", "n\n", true, false, qTrue + "n\n"},
      {"no", "no\n", true, false, qTrue + "no\n"},
      {"empty keeps false", "\n", false, false, q + "\n"},
      {"empty keeps true", "\n", true, true, qTrue + "\n"},
      {"maybe asks again", "maybe\ny\n", false, true,
       q + "maybe\nPlease enter 'y', 'n', 'yes' or 'no'.\n" + q + "y\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    bool answer = c.initial;
    Outcome run = resolve(c.input, NewPrompt("Make it the receiver?"), &answer);
    ASSERT_TRUE(run.status) << run.status.error().message;
    EXPECT_EQ(answer, c.expected);
    EXPECT_EQ(run.out, c.out);
  }
}

TEST_F(PromptTest, OptionsChangeQuestionAndErrorHandling) {
  struct Case {
    const char* name;
    std::string input;
    PromptOptions options;
    std::string error;  // empty: success
    std::string out;
  };
  const Case cases[] = {
      {"no loop returns the input error", "maybe\n", {.HideDefault = true, .NoLoop = true},
       "input must be 'y', 'n', 'yes' or 'no'", "Sure?> maybe\n"},
      {"required shows y/n and insists on a value", "\nno\n", {.Required = true}, "",
       "Sure? [y/n]> \nPlease enter value.\nSure? [y/n]> no\n"},
      {"required with no loop", "\n", {.Required = true, .NoLoop = true}, "input is empty",
       "Sure? [y/n]> \n"},
      {"read failure ends the prompt whatever the options", "yes", {.Required = true},
       "Could not read from input: EOF", "Sure? [y/n]> \n"},
      // Nobody can answer: the question is not shown at all.
      {"input already at its end", "", {}, "Could not read from input: EOF", ""},
      {"input ends after a bad answer", "maybe\n", {}, "Could not read from input: EOF",
       "Sure? [y/N]> maybe\nPlease enter 'y', 'n', 'yes' or 'no'.\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    bool answer = false;
    Outcome run = resolve(c.input, NewPrompt("Sure?", c.options), &answer);
    if (c.error.empty()) {
      EXPECT_TRUE(run.status) << run.status.error().message;
    } else {
      ASSERT_FALSE(run.status);
      EXPECT_EQ(run.status.error().message, c.error);
    }
    EXPECT_EQ(run.out, c.out);
  }
}

TEST_F(PromptTest, TextDestinationShowsAndKeepsItsDefault) {
  struct Case {
    const char* name;
    std::string initial;
    std::string input;
    PromptOptions options;
    std::string expected;
    std::string out;
  };
  const Case cases[] = {
      {"empty keeps the default", "abc", "\n", {}, "abc", "Name (abc)> \n"},
      {"answer replaces it", "abc", "xyz\n", {}, "xyz", "Name (abc)> xyz\n"},
      {"empty default shows empty parentheses", "", "v\n", {}, "v", "Name ()> v\n"},
      {"hidden default", "abc", "\n", {.HideDefault = true}, "abc", "Name> \n"},
      {"required hides the default", "abc", "\nq\n", {.Required = true}, "q",
       "Name> \nPlease enter value.\nName> q\n"},
      {"non-ASCII kept exactly, blanks trimmed", "", " \t José Ñandú 日本\u00A0\n", {},
       "José Ñandú 日本", "Name ()> José Ñandú 日本\n"},
      {"invalid UTF-8 bytes kept", "", "a\xff\xfe b\n", {}, "a\xff\xfe b", "Name ()> a\xff\xfe b\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string value = c.initial;
    Outcome run = resolve(c.input, NewPrompt("Name", c.options), &value);
    ASSERT_TRUE(run.status) << run.status.error().message;
    EXPECT_EQ(value, c.expected);
    EXPECT_EQ(run.out, c.out);
  }
}

TEST_F(PromptTest, ValidateFuncRejectsWithItsOwnText) {
  PromptOptions options;
  options.ValidateFunc = [](std::string_view answer) -> Status {
    if (answer.find(' ') != std::string_view::npos) return Fail("no blanks please");
    return {};
  };
  std::string value = "x";
  Outcome run = resolve("a b\nab\n", NewPrompt("Id", options), &value);
  ASSERT_TRUE(run.status);
  EXPECT_EQ(value, "ab");
  EXPECT_EQ(run.out, "Id (x)> a b\nno blanks please\nId (x)> ab\n");

  options.NoLoop = true;
  value = "x";
  run = resolve("a b\n", NewPrompt("Id", options), &value);
  ASSERT_FALSE(run.status);
  EXPECT_EQ(run.status.error().message, "no blanks please");
  EXPECT_EQ(value, "x");
}

// One variable of each numeric kind, with a known value before each case.
struct Numbers {
  enum Kind { Int64, Int8, Uint32, Double, Float };
  std::int64_t i64 = 7;
  std::int8_t i8 = 7;
  std::uint32_t u32 = 7;
  double f64 = 0.5;
  float f32 = 0.5f;

  Destination destination(Kind kind) {
    switch (kind) {
      case Int64: return &i64;
      case Int8: return &i8;
      case Uint32: return &u32;
      case Double: return &f64;
      case Float: return &f32;
    }
    return &i64;
  }
  std::string value(Kind kind) const {
    switch (kind) {
      case Int64: return std::to_string(i64);
      case Int8: return std::to_string(i8);
      case Uint32: return std::to_string(u32);
      case Double: return std::to_string(f64);
      case Float: return std::to_string(f32);
    }
    return "";
  }
};

TEST_F(PromptTest, NumbersAreConvertedOrRejected) {
  struct Case {
    const char* name;
    std::string input;
    Numbers::Kind kind;
    std::string error;     // with NoLoop; empty: accepted
    std::string expected;  // the variable's value afterwards
  };
  const Case cases[] = {
      {"signed", "-42\n", Numbers::Int64, "", "-42"},
      {"signed with plus", "+42\n", Numbers::Int64, "", "42"},
      {"signed minimum", "-9223372036854775808\n", Numbers::Int64, "", "-9223372036854775808"},
      {"signed beyond 64 bits", "9223372036854775808\n", Numbers::Int64, "input is not a number", "7"},
      {"trailing letters", "12x\n", Numbers::Int64, "input is not a number", "7"},
      {"plus and minus", "+-1\n", Numbers::Int64, "input is not a number", "7"},
      {"decimal point", "1.0\n", Numbers::Int64, "input is not a number", "7"},
      {"narrow variable in range", "-128\n", Numbers::Int8, "", "-128"},
      {"narrow variable overflow is refused", "300\n", Numbers::Int8, "input is out of range", "7"},
      {"unsigned", "4000000000\n", Numbers::Uint32, "", "4000000000"},
      {"unsigned refuses a sign", "-1\n", Numbers::Uint32, "input is not a number", "7"},
      {"double", "2.25\n", Numbers::Double, "", "2.250000"},
      {"double with exponent", "1e3\n", Numbers::Double, "", "1000.000000"},
      {"double refuses text", "abc\n", Numbers::Double, "input is not a floating point number", "0.500000"},
      {"double out of range", "1e400\n", Numbers::Double, "input is not a floating point number", "0.500000"},
      {"float", "-0.25\n", Numbers::Float, "", "-0.250000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Numbers numbers;
    Outcome run = resolve(c.input, NewPrompt("N", {.HideDefault = true, .NoLoop = true}),
                      numbers.destination(c.kind));
    if (c.error.empty()) {
      EXPECT_TRUE(run.status) << run.status.error().message;
    } else {
      ASSERT_FALSE(run.status);
      EXPECT_EQ(run.status.error().message, c.error);
    }
    EXPECT_EQ(numbers.value(c.kind), c.expected);
  }
}

TEST_F(PromptTest, NumberHintsAndDefaultsWhenLooping) {
  std::int32_t count = 3;
  Outcome run = resolve("12x\n\n", NewPrompt("Count"), &count);
  ASSERT_TRUE(run.status);
  EXPECT_EQ(count, 3);
  EXPECT_EQ(run.out, "Count (3)> 12x\nPlease enter a valid number.\nCount (3)> \n");

  double ratio = 0.1;
  run = resolve("x\n2.5\n", NewPrompt("Ratio"), &ratio);
  ASSERT_TRUE(run.status);
  EXPECT_EQ(ratio, 2.5);
  EXPECT_EQ(run.out, "Ratio (0.1)> x\nPlease enter a valid floating number.\nRatio (0.1)> 2.5\n");

  float single = 0.1f;
  run = resolve("\n", NewPrompt("Single"), &single);
  EXPECT_EQ(run.out, "Single (0.1)> \n");
}

TEST_F(PromptTest, DynamicallyTypedDestinationFollowsItsHeldKind) {
  std::any flag = true;
  Outcome run = resolve("n\n", NewPrompt("Flag"), &flag);
  ASSERT_TRUE(run.status);
  EXPECT_EQ(std::any_cast<bool>(flag), false);
  EXPECT_EQ(run.out, "Flag [Y/n]> n\n");

  std::any number = std::int64_t{5};
  run = resolve("x\n9\n", NewPrompt("Num"), &number);
  ASSERT_TRUE(run.status);
  EXPECT_EQ(std::any_cast<std::int64_t>(number), 9);
  EXPECT_EQ(run.out, "Num (5)> x\nPlease enter a valid number.\nNum (5)> 9\n");

  std::any name = std::string("old");
  run = resolve("new\n", NewPrompt("Who"), &name);
  ASSERT_TRUE(run.status);
  EXPECT_EQ(std::any_cast<std::string>(name), "new");
}

TEST_F(PromptTest, BadDestinationsFailBeforeAnythingIsRead) {
  struct Case {
    const char* name;
    Destination destination;
    std::vector<std::string> choices;
    std::string error;
  };
  static std::any unknown = std::vector<int>{};
  static std::any empty;
  static bool flag = false;
  const Case cases[] = {
      {"null reference", static_cast<std::string*>(nullptr), {}, "Q (invalid destination: nil)"},
      {"holder of an unknown kind", &unknown, {},
       "Q (invalid destination: pointer to an interface of an unknown type std::vector<int, "
       "std::allocator<int> >)"},
      {"empty holder", &empty, {}, "Q (invalid destination: pointer to an interface of an unknown type <nil>)"},
      {"choices need text", &flag, {"a"}, "Q (unsupported destination type: *bool)"},
      {"choices with a null text", static_cast<std::string*>(nullptr), {"a"},
       "Q (unsupported destination type: *string)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Outcome run = resolve("1\n", c.choices.empty() ? NewPrompt("Q") : NewChoicesPrompt("Q", c.choices), c.destination);
    ASSERT_FALSE(run.status);
    EXPECT_EQ(run.status.error().message, c.error);
    EXPECT_EQ(run.out, "");
  }
}

TEST_F(PromptTest, ChoicesShowTheListTheDefaultAndTheRangeHint) {
  struct Case {
    const char* name;
    std::string input;
    std::string initial;
    PromptOptions options;
    std::string error;
    std::string expected;
    std::string out;
  };
  const std::string list = "message\n1. a\n2. b\n3. c\nEnter a number";
  const std::string hint = "Please enter a number between 1 to 3.\n";
  const Case cases[] = {
      {"bad answers ask again", "4\nx\n0\n3\n", "b", {}, "", "c",
       list + " (2)> 4\n" + hint + list + " (2)> x\n" + hint + list + " (2)> 0\n" + hint + list +
           " (2)> 3\n"},
      {"empty keeps the default", "\n", "b", {}, "", "b", list + " (2)> \n"},
      {"no matching default", "1\n", "z", {}, "", "a", list + " ()> 1\n"},
      {"required", "\n2\n", "b", {.Required = true}, "", "b", list + "> \n" + hint + list + "> 2\n"},
      {"no loop: out of range", "4\n", "b", {.NoLoop = true}, "input is out of range", "b",
       list + " (2)> 4\n"},
      {"no loop: not a number", "x\n", "b", {.NoLoop = true}, "input is not a number", "b",
       list + " (2)> x\n"},
      {"no loop: required", "\n", "b", {.Required = true, .NoLoop = true}, "input is empty", "b",
       list + "> \n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string value = c.initial;
    Outcome run = resolve(c.input, NewChoicesPrompt("message", {"a", "b", "c"}, c.options), &value);
    if (c.error.empty()) {
      EXPECT_TRUE(run.status) << run.status.error().message;
    } else {
      ASSERT_FALSE(run.status);
      EXPECT_EQ(run.status.error().message, c.error);
    }
    EXPECT_EQ(value, c.expected);
    EXPECT_EQ(run.out, c.out);
  }
}

TEST_F(PromptTest, DefaultMarksTheLastEqualChoice) {
  std::string value = "b";
  Outcome run = resolve("\n", NewChoicesPrompt("m", {"b", "a", "b"}), &value);
  EXPECT_EQ(run.out, "m\n1. b\n2. a\n3. b\nEnter a number (3)> \n");
}

TEST_F(PromptTest, ColoursMarkThePromptAndTheHint) {
  ScopedColors on(true);
  bool answer = false;
  Outcome run = resolve("maybe\nyes\n", NewPrompt("Go?"), &answer);
  ASSERT_TRUE(run.status);
  const std::string marker = "\x1b[36;1m>\x1b[0m ";
  EXPECT_EQ(run.out, "Go? [y/N]" + marker + "maybe\n\x1b[31;1mPlease enter 'y', 'n', 'yes' or 'no'.\x1b[0m\n" +
                         "Go? [y/N]" + marker + "yes\n");
}

TEST(ReadLine, ReadsOneLineAndStopsThere) {
  std::istringstream in("first\nsecond\n");
  EXPECT_EQ(readLine(in).value(), "first");
  std::string rest;
  std::getline(in, rest);
  EXPECT_EQ(rest, "second");

  std::istringstream partial("no line break");
  auto line = readLine(partial);
  ASSERT_FALSE(line);
  EXPECT_EQ(line.error().message, "EOF");
}

}  // namespace
}  // namespace monitoring::sdk::terminal
