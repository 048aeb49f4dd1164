// Dispatch of the application: commands, groups, help, version, unknown
// commands and usage errors.
#include "sdk/cli/app.hpp"

#include <sstream>

#include <gtest/gtest.h>

#include "sdk/cli/help.hpp"

namespace monitoring::sdk::cli {
namespace {

// Small layouts that make every part of the data visible.
HelpTemplates testTemplates() {
  // Returns the application, command and group layouts in that order. A tab between a name and its
  // description is aligned afterwards: with the names items, fail, group and help, the widest is
  // 5, so every description starts at column 7 ("fail" gets three spaces).
  return {"APP {{.Name}} - {{.Usage}}\n{{range .VisibleCommands}}{{.Name}}{{ \"\\t\" }}[{{.Description}}]\n{{end}}",
          "CMD {{.Name}} - {{.Description}}\n{{.Usage}}\n{{with .VisibleFlags}}{{range .}}{{.}}\n{{end}}{{end}}",
          "GROUP {{.Name}} - {{.Usage}}\n{{if .Commands}}{{range .VisibleCommands}}{{.Name}}{{ \"\\t\" }}[{{.Description}}]\n{{end}}{{end}}"};
}

// Each run builds a fresh App from makeApp, so flags and handlers set in one case never leak into
// the next. The three members below are shared, so every loop clears them before a run.
class AppTest : public ::testing::Test {
 protected:
  // Receives help, version text and what CommandNotFound prints; the expected output strings
  // compare against all of it.
  std::ostringstream out;
  // Receives only the bare reason of the framework's own usage errors, without the "Incorrect
  // Usage." prefix that goes to out.
  std::ostringstream err;
  std::vector<std::string> calls;  // what actions and handlers saw

  // The order of Commands matters: other tests reach items as Commands[0] and the group as
  // Commands[2].
  App makeApp() {
    App app;
    app.Name = "tool";
    app.Usage = "Does things.";
    app.Version = "1.2.3";
    app.Writer = &out;
    app.ErrWriter = &err;
    app.Templates = testTemplates();
    // The handler only prints; the cases still expect Run to fail with a Usage error after it is
    // called.
    app.CommandNotFound = [this](const Context&, const std::string& name) { out << "unknown " << name << "\n"; };
    app.Commands = {listCommand(), failCommand(), groupCommand()};
    return app;
  }

  // Has a long flag with a short alternative (region, r), a one-letter flag (g) and a switch
  // (quiet), so one action can show every way a flag is read.
  Command listCommand() {
    Command c;
    c.Name = "items";
    c.Description = "Lists items.";
    c.Usage = "tool items [--region REGION]";
    c.Flags = {StringFlag("region,r", "Region."), StringFlag("g", "Group."), BoolFlag("quiet", "Quiet.")};
    c.Action = [this](Context& ctx) -> Status {
      // Packs all parsed state into one string so each case compares it exactly, e.g. "items
      // --region eu-gb -g G --quiet" gives "items region=eu-gb set=1 g=G quiet=1 args=".
      std::string seen = "items region=" + ctx.String("region") + " set=" + (ctx.IsSet("region") ? "1" : "0") +
                         " g=" + ctx.String("g") + " quiet=" + (ctx.Bool("quiet") ? "1" : "0") + " args=";
      for (const auto& a : ctx.Args()) seen += a + ";";
      calls.push_back(seen);
      return {};
    };
    // Returns success, so a usage error caught here leaves Run succeeding; the dispatch cases that
    // reach it expect fails=false. " sub" is appended only when the third argument is true.
    c.OnUsageError = [this](Context& ctx, const Error& err, bool sub) -> Status {
      calls.push_back("usage-error " + ctx.GetCommand()->Name + " " + err.message + (sub ? " sub" : ""));
      return {};
    };
    return c;
  }

  // The only command whose failure is the action's own and not of kind Usage, which is why the
  // dispatch loop exempts it by name.
  Command failCommand() {
    Command c;
    c.Name = "fail";
    c.Description = "Fails.";
    c.Action = [](Context&) -> Status { return Fail("boom"); };
    return c;
  }

  // The group has no action, only the leaf list. Its help renders the name with the application
  // name in front ("tool group"), and a help subcommand is listed beside list.
  Command groupCommand() {
    Command leaf;
    leaf.Name = "list";
    leaf.Description = "Lists members.";
    leaf.Usage = "tool group list --name NAME";
    leaf.Flags = {StringFlag("name,n", "Name.")};
    leaf.Action = [this](Context& ctx) -> Status {
      calls.push_back("list name=" + ctx.String("name"));
      return {};
    };
    Command group;
    group.Name = "group";
    group.Description = "Group operations.";
    group.Usage = "tool group";
    group.Subcommands = {leaf};
    return group;
  }

  // Run expects the program name first, as in argv, so it is inserted before the case's words.
  Status run(std::vector<std::string> args) {
    App app = makeApp();
    args.insert(args.begin(), "tool");
    return app.Run(args);
  }
};

// The automatic help command is listed last, with an empty description.
const std::string appHelp = "APP tool - Does things.\nitems  [Lists items.]\nfail   [Fails.]\ngroup  [Group operations.]\nhelp   []\n";
// The flag column is 26 wide: the longest cell, "--region value, -r value", is 24 characters, plus
// two. "-g value" is therefore padded with 18 spaces.
const std::string itemsHelp =
    "CMD items - Lists items.\ntool items [--region REGION]\n--region value, -r value  Region.\n"
    "-g value                  Group.\n--quiet                   Quiet.\n";
// The name column is 6 wide: list and help are 4 characters, plus two.
const std::string groupHelp = "GROUP tool group - tool group\nlist  [Lists members.]\nhelp  []\n";

// output is the exact content of out, calls is what actions and handlers recorded, and fails says
// whether Run returns an error.
struct DispatchCase {
  std::string name;
  std::vector<std::string> args;
  std::string output;
  std::vector<std::string> calls;
  bool fails = false;
};

TEST_F(AppTest, DispatchesEveryKindOfArgumentList) {
  // An undefined flag before the command prints "Incorrect Usage." with the reason and the
  // application help, then fails. When it follows a command, it goes to that command's
  // OnUsageError, whose success makes Run succeed. -h and --help show a command's help even after
  // other flags.
  const std::vector<DispatchCase> cases = {
      {"no arguments shows the application help", {}, appHelp, {}},
      {"help command", {"help"}, appHelp, {}},
      {"help alias", {"h"}, appHelp, {}},
      {"--help", {"--help"}, appHelp, {}},
      {"-h", {"-h"}, appHelp, {}},
      {"--version", {"--version"}, "tool version 1.2.3\n", {}},
      {"-v", {"-v"}, "tool version 1.2.3\n", {}},
      {"help for a command", {"help", "items"}, itemsHelp, {}},
      {"command --help", {"items", "--help"}, itemsHelp, {}},
      {"command -h after other flags", {"items", "-g", "x", "-h"}, itemsHelp, {}},
      {"help for an unknown name", {"help", "frobnicate"}, "unknown frobnicate\n", {}, true},
      {"unknown command", {"frobnicate", "--x"}, "unknown frobnicate\n", {}, true},
      {"command with flags", {"items", "--region", "eu-gb", "-g", "G", "--quiet"}, "",
       {"items region=eu-gb set=1 g=G quiet=1 args="}},
      {"short form and equals", {"items", "-r=us-south"}, "", {"items region=us-south set=1 g= quiet=0 args="}},
      {"--g and -g alike", {"items", "--g", "G"}, "", {"items region= set=0 g=G quiet=0 args="}},
      {"plain arguments the command does not take are a usage error", {"items", "extra", "-r", "x", "more"}, "",
       {"usage-error items unexpected argument \"extra\""}},
      {"undefined command flag goes to the usage-error handler", {"items", "--bogus"}, "",
       {"usage-error items flag provided but not defined: -bogus"}},
      {"missing value goes to the usage-error handler", {"items", "--region"}, "",
       {"usage-error items flag needs an argument: -region"}},
      {"both forms go to the usage-error handler", {"items", "--region", "a", "-r", "b"}, "",
       {"usage-error items Cannot use two forms of the same flag: r region"}},
      {"failing action", {"fail"}, "", {}, true},
      {"undefined flag before the command", {"--bogus", "items"},
       "Incorrect Usage. flag provided but not defined: -bogus\n\n" + appHelp, {}, true},
      {"group alone", {"group"}, groupHelp, {}},
      {"group --help", {"group", "--help"}, groupHelp, {}},
      {"group help", {"group", "help"}, groupHelp, {}},
      {"group help for its command", {"group", "help", "list"},
       "CMD list - Lists members.\ntool group list --name NAME\n--name value, -n value  Name.\n", {}},
      {"group command --help", {"group", "list", "--help"},
       "CMD list - Lists members.\ntool group list --name NAME\n--name value, -n value  Name.\n", {}},
      {"group command", {"group", "list", "-n", "abc"}, "", {"list name=abc"}},
      {"unknown group command", {"group", "frob"}, "unknown frob\n", {}, true},
      {"help for a command inside a group", {"help", "group", "list"},
       "CMD list - Lists members.\ntool group list --name NAME\n--name value, -n value  Name.\n", {}},
      {"help for an unknown command inside a group", {"help", "group", "frob"}, "unknown frob\n", {}, true},
      {"undefined flag after the group", {"group", "--bogus"},
       "Incorrect Usage. flag provided but not defined: -bogus\n\n" + groupHelp, {}, true},
      {"help for the group shows it as a command", {"help", "group"}, "CMD group - Group operations.\ntool group\n",
       {}},
  };
  // out, err and calls are fixture members shared by every case, so each is emptied first.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    out.str("");
    err.str("");
    calls.clear();
    const auto status = run(c.args);
    EXPECT_EQ(out.str(), c.output);
    EXPECT_EQ(calls, c.calls);
    // A successful status converts to true; the message is only read when it failed.
    EXPECT_EQ(!status, c.fails) << (status ? "" : status.error().message);
    // Every failure of the framework's own is a usage error; the action's is its own.
    if (!status && c.name != std::string("failing action")) {
      EXPECT_TRUE(status.error().is(ErrorKind::Usage));
    }
  }
}

// err gets only the reason, both for an undefined flag before a command and for one after a group.
TEST_F(AppTest, FrameworkUsageErrorsPutTheReasonOnTheErrorWriter) {
  EXPECT_FALSE(run({"--bogus", "items"}));
  EXPECT_EQ(err.str(), "flag provided but not defined: -bogus\n");
  err.str("");
  EXPECT_FALSE(run({"group", "--bogus"}));
  EXPECT_EQ(err.str(), "flag provided but not defined: -bogus\n");
}

// Checked values and required flags fail in the parser, before the hook that
// would need a session and before the action; help needs neither.
TEST_F(AppTest, ChecksAndRequiredFlagsComeBeforeTheHookAndTheAction) {
  // A single app is reused across all cases, so the Check, Required and BeforeAction set below
  // hold for every case.
  App app = makeApp();
  Command& items = app.Commands[0];
  // The value Check returns replaces the typed one, so "-r x" reaches the action as "x!". A Usage
  // failure becomes 'invalid value "bad" for flag --region: use a good one' and goes to
  // OnUsageError.
  items.Flags[0].Check = [](std::string_view value) -> Result<std::string> {
    if (value == "bad") return Fail("use a good one", ErrorKind::Usage);
    return std::string(value) + "!";
  };
  // Flags[1] is g; leaving it out is reported to OnUsageError as "required flag not given: -g".
  items.Flags[1].Required = true;
  // The cases show the hook runs only after parsing succeeded and never for help or version. For a
  // group's subcommand, GetCommand is the leaf list.
  app.BeforeAction = [this](Context& ctx) -> Status {
    calls.push_back("before " + ctx.GetCommand()->Name);
    return {};
  };
  struct Case {
    std::vector<std::string> args;
    std::vector<std::string> calls;
  } cases[] = {
      {{"items", "-g", "G", "-r", "x"}, {"before items", "items region=x! set=1 g=G quiet=0 args="}},
      {{"items", "-g", "G", "--region", "bad"},
       {"usage-error items invalid value \"bad\" for flag --region: use a good one"}},
      {{"items", "-r", "x"}, {"usage-error items required flag not given: -g"}},
      {{"items", "--help"}, {}},
      {{"help", "items"}, {}},
      {{"--version"}, {}},
      {{"group", "list", "-n", "a"}, {"before list", "list name=a"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    calls.clear();
    auto args = c.args;
    args.insert(args.begin(), "tool");
    (void)app.Run(args);
    EXPECT_EQ(calls, c.calls);
  }
  // A failing hook makes Run return its error unchanged, and the action is not called, which the
  // empty calls below confirm.
  app.BeforeAction = [](Context&) -> Status { return Fail("log in first"); };
  calls.clear();
  auto refused = app.Run({"tool", "items", "-g", "G"});
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message, "log in first");
  EXPECT_TRUE(calls.empty());
}

// A word the command would ignore is refused, naming it; when a flag that
// must be given is missing, the word was most likely its value.
TEST_F(AppTest, WordsACommandDoesNotTakeAreUsageErrors) {
  App app = makeApp();
  // Makes list's name flag required. When it is missing, the unexpected word is reported with a
  // hint to pass it as that flag's value.
  app.Commands[2].Subcommands[0].Flags[0].Required = true;
  struct Case {
    const char* name;
    std::vector<std::string> args;
    bool takesArguments;
    std::vector<std::string> calls;
  } cases[] = {
      {"a word", {"items", "prod-monitor"}, false, {"usage-error items unexpected argument \"prod-monitor\""}},
      {"after the flags' end", {"items", "-g", "G", "--", "--quiet"}, false,
       {"usage-error items unexpected argument \"--quiet\""}},
      {"a word that would drive the terminal", {"items", "x\x1b]0;t\a"}, false,
       {"usage-error items unexpected argument \"x\\x1b]0;t\\a\""}},
      {"a command that takes words", {"items", "a", "-r", "x", "b"}, true, {"items region=x set=1 g= quiet=0 args=a;b;"}},
      {"a missing required flag takes the hint", {"group", "list", "prod-monitor"}, false,
       {"usage-error list unexpected argument \"prod-monitor\"; did you mean --name prod-monitor?"}},
      {"the required flag given", {"group", "list", "-n", "a", "extra"}, false,
       {"usage-error list unexpected argument \"extra\""}},
      {"help still takes a command name", {"help", "items"}, false, {}},
      {"--help wins", {"items", "extra", "--help"}, false, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Set on every case because the app is shared and the previous case's value would otherwise
    // remain.
    app.Commands[0].TakesArguments = c.takesArguments;
    // Returns a Usage failure, unlike the fixture's handler, so Run fails in these cases. Control
    // characters in a word appear in the message as backslash escapes. The hint appears only while
    // the required flag is missing, and --help still wins over an unexpected word.
    app.Commands[2].Subcommands[0].OnUsageError = [this](Context& ctx, const Error& err, bool) -> Status {
      calls.push_back("usage-error " + ctx.GetCommand()->Name + " " + err.message);
      return Fail(err.message, ErrorKind::Usage);
    };
    calls.clear();
    auto args = c.args;
    args.insert(args.begin(), "tool");
    (void)app.Run(args);
    EXPECT_EQ(calls, c.calls);
  }
}

// The suggestion carries the dashes the name is written with: two for longer names, one for a
// single letter ("gg" gives "-g"). Alternative names count ("args" gives "--arg"). Input that is
// too short, too far off or empty gives an empty string.
TEST(ClosestFlagName, SuggestsANearNameAsItIsTyped) {
  const std::vector<Flag> flags = {StringFlag("region,r", "Region."), StringFlag("g", "Group."),
                                   BoolFlag("all-resource-groups,arg", "All."), BoolFlag("quiet", "Quiet."),
                                   StringFlag("output", "Output.")};
  const std::pair<const char*, const char*> cases[] = {
      {"regoin", "--region"},   {"regions", "--region"}, {"qiet", "--quiet"},     {"ouptut", "--output"},
      {"all-resource-group", "--all-resource-groups"},   {"args", "--arg"},       {"gg", "-g"},
      {"x", ""},                {"frobnicate", ""},      {"", ""},
  };
  for (const auto& [typed, expected] : cases) {
    SCOPED_TRACE(typed);
    EXPECT_EQ(ClosestFlagName(flags, typed), expected);
  }
}

// Only the command names are compared. "a" gives nothing even though alert begins with it, and an
// empty or unrelated word gives an empty string.
TEST(ClosestCommandName, SuggestsOnlyNearVisibleNames) {
  App app;
  for (const char* name : {"service-instances", "platform-metrics-receiver", "alert"}) {
    Command c;
    c.Name = name;
    app.Commands.push_back(c);
  }
  const std::pair<const char*, const char*> cases[] = {
      {"servce-instances", "service-instances"}, {"alret", "alert"}, {"alerts", "alert"},
      {"frobnicate", ""},                        {"a", ""},          {"", ""},
  };
  for (const auto& [typed, expected] : cases) {
    SCOPED_TRACE(typed);
    EXPECT_EQ(ClosestCommandName(app, typed), expected);
  }
}

// With no handler, Run prints "Incorrect Usage:" (colon, unlike the period used at application
// level), the reason and the command's help on out, then fails.
TEST_F(AppTest, CommandWithoutUsageHandlerPrintsIncorrectUsageAndItsHelp) {
  App app = makeApp();
  app.Commands[0].OnUsageError = nullptr;
  const auto status = app.Run({"tool", "items", "--bogus"});
  ASSERT_FALSE(status);
  EXPECT_EQ(out.str(), "Incorrect Usage: flag provided but not defined: -bogus\n\n" + itemsHelp);
}

// --output is not an items flag, so the handler runs. Its returned status, here the success of
// ShowCommandHelp, becomes Run's.
TEST_F(AppTest, UsageErrorHandlerCanPrintTheRunningCommandsHelp) {
  App app = makeApp();
  app.Commands[0].OnUsageError = [this](Context& ctx, const Error&, bool) -> Status {
    out << "Incorrect usage.\n";
    return ShowCommandHelp(ctx, ctx.GetCommand()->Name);
  };
  const auto status = app.Run({"tool", "items", "--output", "JSON"});
  ASSERT_TRUE(status);
  EXPECT_EQ(out.str(), "Incorrect usage.\n" + itemsHelp);
}

// With no CommandNotFound, help for an unknown name fails with a message that quotes what was
// typed.
TEST_F(AppTest, UnknownNameWithoutHandlerFailsWithHelpTopicText) {
  App app = makeApp();
  app.CommandNotFound = nullptr;
  const auto status = app.Run({"tool", "help", "frob"});
  ASSERT_FALSE(status);
  EXPECT_EQ(status.error().message, "No help topic for 'frob'");
  // The name is what was typed: echoed visible.
  const auto hostile = app.Run({"tool", "help", "\x1b]0;PWNED\x07"});
  ASSERT_FALSE(hostile);
  EXPECT_EQ(hostile.error().message, "No help topic for '\\x1b]0;PWNED\\x07'");
}

// "help NAME" answers a help topic with its text, columns aligned; a command
// of that name comes first, and the application help lists the topics.
TEST_F(AppTest, HelpTopicsAnswerTheHelpCommandOnly) {
  App app = makeApp();
  // Appends a topic listing to the application layout so the last case can look for it.
  app.Templates.App += "{{range .HelpTopics}}topic {{.Name}}: {{.Summary}}\n{{end}}";
  // Each topic has a name, a summary and a function giving its text. The tabs in the text are
  // aligned: "longer" is 6 characters, so "a" is padded to 8. The items topic is shadowed by the
  // items command.
  app.HelpTopics = {{"notes", "About notes", [] { return std::string("a\tshort\nlonger\tline\n"); }},
                    {"items", "Shadowed by the command", [] { return std::string("never\n"); }}};
  const struct {
    const char* name;
    std::vector<std::string> args;
    std::string out;
  } cases[] = {
      {"the topic's text, aligned", {"help", "notes"}, "a       short\nlonger  line\n"},
      {"a command of the same name wins", {"help", "items"}, "CMD items - Lists items.\ntool items [--region REGION]\n"},
      {"the application help lists the topics", {"help"}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    out.str("");
    std::vector<std::string> arguments{"tool"};
    arguments.insert(arguments.end(), c.args.begin(), c.args.end());
    EXPECT_TRUE(app.Run(arguments));
    // An empty expected output marks the case whose application help must contain both topic
    // lines.
    if (c.out.empty()) {
      EXPECT_NE(out.str().find("topic notes: About notes\ntopic items: Shadowed by the command\n"), std::string::npos)
          << out.str();
    } else {
      // A prefix check, because the command help goes on with flag lines.
      EXPECT_TRUE(out.str().starts_with(c.out)) << out.str();
    }
  }
  out.str("");
  // Topics answer only "help NAME". As a first word, "notes" goes to CommandNotFound and Run
  // fails.
  EXPECT_FALSE(app.Run({"tool", "notes"}));  // not a command
  EXPECT_EQ(out.str(), "unknown notes\n");
}

// An unclosed range makes RenderHelp return an error rather than partial text.
TEST(RenderHelp, MalformedLayoutIsAnErrorNotOutput) {
  EXPECT_FALSE(RenderHelp("{{range .X}}", nlohmann::json::object()));
}

}  // namespace
}  // namespace monitoring::sdk::cli
