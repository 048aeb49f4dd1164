// Output operations of the console UI and its question operations over
// piped input.

#include <sstream>

#include <gtest/gtest.h>

#include "base/held_secrets.hpp"
#include "sdk/terminal/test_support.hpp"
#include "sdk/terminal/ui.hpp"

namespace monitoring::sdk::terminal {
namespace {

using testing::ScopedCatalogue;
using testing::ScopedColors;

struct Streams {
  std::istringstream in;
  std::ostringstream out;
  std::ostringstream err;
  std::unique_ptr<UI> ui;
  explicit Streams(std::string input = "") : in(std::move(input)), ui(NewUI(in, out, err)) {}
};

TEST(UIOutput, WritesEachOperationToItsStream) {
  struct Case {
    const char* name;
    void (*run)(UI&);
    std::string out;
    std::string err;
  };
  const Case cases[] = {
      {"failed block goes to the error stream only", [](UI& ui) { ui.Failed("boom"); }, "",
       "FAILED\nboom\n\n"},
      {"failed fills its format", [](UI& ui) { ui.Failed("cannot reach %s (%d)", "host", 503); }, "",
       "FAILED\ncannot reach host (503)\n\n"},
      {"say without values keeps a percent sign", [](UI& ui) { ui.Say("50%"); }, "50%\n", ""},
      {"say with values fills the format", [](UI& ui) { ui.Say("%d%%", 50); }, "50%\n", ""},
      {"say of several verbs", [](UI& ui) { ui.Say("%s has %d items %q", "x", 3, "y"); },
       "x has 3 items \"y\"\n", ""},
      {"warn always fills its format", [](UI& ui) { ui.Warn("50%%"); }, "50%\n", ""},
      {"ok marker", [](UI& ui) { ui.Ok(); }, "OK\n", ""},
      {"writer is the output stream", [](UI& ui) { ui.Writer() << "raw"; }, "raw", ""},
  };
  ScopedColors off(false);
  ScopedCatalogue catalogue;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Streams s;
    c.run(*s.ui);
    EXPECT_EQ(s.out.str(), c.out);
    EXPECT_EQ(s.err.str(), c.err);
  }
}

TEST(UIOutput, MarkersAreColouredAndTranslated) {
  ScopedColors on(true);
  ScopedCatalogue german("OK-de", "FEHLGESCHLAGEN");
  Streams s;
  s.ui->Ok();
  s.ui->Warn("careful");
  s.ui->Failed("boom");
  EXPECT_EQ(s.out.str(), "\x1b[32;1mOK-de\x1b[0m\n\x1b[35;1mcareful\x1b[0m\n");
  EXPECT_EQ(s.err.str(), "\x1b[31;1mFEHLGESCHLAGEN\x1b[0m\nboom\n\n");
}

// A service that repeats a secret of the run in its error text: every line
// the UI writes masks it, and a question too; the raw writer is the user's
// data and is left alone.
TEST(UIOutput, EveryLineAndQuestionMasksTheSecretsOfTheRun) {
  ForgetHeldSecrets();
  HoldSecret("r-refresh-5f1e2d3c");
  struct Case {
    const char* name;
    void (*run)(UI&);
    std::string out;
    std::string err;
  };
  const Case cases[] = {
      {"the failed block",
       [](UI& ui) { ui.Failed("%s", "refresh token r-refresh-5f1e2d3c is not valid"); }, "",
       "FAILED\nrefresh token [REDACTED] is not valid\n\n"},
      {"a failed block without values", [](UI& ui) { ui.Failed("bad r-refresh-5f1e2d3c"); }, "",
       "FAILED\nbad [REDACTED]\n\n"},
      {"a message", [](UI& ui) { ui.Say("to %s", "https://x/?a=eyJhbGciOiJIUzI1NiJ9.eyJzdWIiOiJ1In0.c2lnbmF0dXJl"); },
       "to https://x/?a=[REDACTED]\n", ""},
      {"a warning", [](UI& ui) { ui.Warn("kept r-refresh-5f1e2d3c"); }, "kept [REDACTED]\n", ""},
      {"a question", [](UI& ui) { (void)ui.Confirm("Replace r-refresh-5f1e2d3c?"); }, "Replace [REDACTED]?> n\n", ""},
      {"the raw writer", [](UI& ui) { ui.Writer() << "r-refresh-5f1e2d3c"; }, "r-refresh-5f1e2d3c", ""},
  };
  ScopedColors off(false);
  ScopedCatalogue catalogue;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Streams s("n\n");  // the answer to the question
    c.run(*s.ui);
    EXPECT_EQ(s.out.str(), c.out);
    EXPECT_EQ(s.err.str(), c.err);
  }
  ForgetHeldSecrets();
}

TEST(UIOutput, ErrorOfTheConsoleImplementationWritesToTheErrorStream) {
  std::istringstream in;
  std::ostringstream out;
  std::ostringstream err;
  terminalUI ui(in, out, err, -1);
  ui.Error("%s!", "bad");
  ui.Error("100%");
  EXPECT_EQ(out.str(), "");
  EXPECT_EQ(err.str(), "bad!\n100%\n");
}

TEST(UIQuestions, ConfirmAndAskOverPipedInput) {
  struct Case {
    const char* name;
    std::string input;
    bool defaultValue;
    bool useDefault;  // ConfirmWithDefault instead of Confirm
    std::optional<bool> answer;
    std::string error;
    std::string out;
  };
  const Case cases[] = {
      {"yes", "yes\n", false, false, true, "", "Delete db?> yes\n"},
      {"no keeps false", "no\n", false, false, false, "", "Delete db?> no\n"},
      {"empty gives the default false", "\n", false, false, false, "", "Delete db?> \n"},
      {"empty gives a default true", "\n", true, true, true, "", "Delete db?> \n"},
      {"bad answer fails at once", "maybe\nyes\n", false, false, std::nullopt,
       "input must be 'y', 'n', 'yes' or 'no'", "Delete db?> maybe\n"},
      {"end of input", "ye", false, false, std::nullopt, "Could not read from input: EOF",
       "Delete db?> \n"},
  };
  ScopedColors off(false);
  ScopedCatalogue catalogue;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Streams s(c.input);
    auto result = c.useDefault ? s.ui->ConfirmWithDefault(c.defaultValue, "Delete %s?", "db")
                               : s.ui->Confirm("Delete %s?", "db");
    if (c.answer) {
      ASSERT_TRUE(result) << result.error().message;
      EXPECT_EQ(*result, *c.answer);
    } else {
      ASSERT_FALSE(result);
      EXPECT_EQ(result.error().message, c.error);
    }
    EXPECT_EQ(s.out.str(), c.out);
    EXPECT_EQ(s.err.str(), "");
  }
}

TEST(UIQuestions, AskEchoesAndPasswordDoesNotOverPipedInput) {
  ScopedColors off(false);
  Streams s("  Zoë Ångström \nhunter2\n");
  auto name = s.ui->Ask("Name for %s", "you");
  ASSERT_TRUE(name);
  EXPECT_EQ(*name, "Zoë Ångström");
  auto password = s.ui->AskForPassword("Password");
  ASSERT_TRUE(password);
  EXPECT_EQ(*password, "hunter2");
  EXPECT_EQ(s.out.str(), "Name for you> Zoë Ångström\nPassword> \n");
}

TEST(UIQuestions, SelectOneReturnsTheIndexOrMinusOne) {
  struct Case {
    const char* name;
    std::string input;
    int index;
    std::string out;
  };
  const std::string question = "Pick one\n1. a\n2. b\n3. b\nEnter a number> ";
  const Case cases[] = {
      {"second", "2\n", 1, question + "2\n"},
      {"equal choices give the first index", "3\n", 1, question + "3\n"},
      {"empty answer selects nothing", "\n", -1, question + "\n"},
      {"out of range asks again", "9\n1\n", 0,
       question + "9\nPlease enter a number between 1 to 3.\n" + question + "1\n"},
  };
  ScopedColors off(false);
  ScopedCatalogue catalogue;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Streams s(c.input);
    auto index = s.ui->SelectOne({"a", "b", "b"}, "Pick %s", "one");
    ASSERT_TRUE(index) << index.error().message;
    EXPECT_EQ(*index, c.index);
    EXPECT_EQ(s.out.str(), c.out);
  }
}

TEST(UIQuestions, SelectOneFailsAtEndOfInput) {
  ScopedColors off(false);
  Streams s("");
  auto index = s.ui->SelectOne({"a"}, "Pick");
  ASSERT_FALSE(index);
  EXPECT_EQ(index.error().message, "Could not read from input: EOF");
}

TEST(UITable, PrintsOnTheOutputStream) {
  ScopedColors off(false);
  Streams s;
  auto table = s.ui->Table({"Name", "State"});
  table->Add({"alpha", "active"});
  table->Print();
  EXPECT_EQ(s.out.str(), "Name    State   \nalpha   active   \n");
}

}  // namespace
}  // namespace monitoring::sdk::terminal
