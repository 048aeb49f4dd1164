// The command table: usage fragments, usage lines, flag lists and the
// usage-error handler.
#include "commands/command_table.hpp"

#include <optional>
#include <sstream>

#include <gtest/gtest.h>

#include "commands/flags.hpp"
#include "commands/get_commands.hpp"
#include "i18n/catalogue.hpp"
#include "sdk/cli/app.hpp"
#include "sdk/terminal/ui.hpp"

namespace monitoring::commands {
namespace {

class CommandTableTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // A locale detector that finds nothing, together with en_US, makes the usage texts below come
    // out in English for the whole suite.
    i18n::InitForStartup("en_US", i18n::SystemLocaleDetector([](const char*) -> const char* { return nullptr; }));
  }
};

TEST_F(CommandTableTest, UsageFragmentsFollowTheirFourForms) {
  using sdk::cli::BoolFlag;
  using sdk::cli::StringFlag;
  struct Case {
    sdk::cli::Flag flag;
    std::string value;
    std::string expected;
  };
  // Required flags stand bare and optional ones in brackets; a flag with a value name gets that
  // name after a space, and a switch gets none.
  const std::vector<Case> cases = {
      {Required(StringFlag("name,n", "")), "NAME", " --name NAME"},
      {Required(BoolFlag("force", "")), "", " --force"},
      {StringFlag("region,r", ""), "REGION", " [--region REGION]"},
      {BoolFlag("quiet", ""), "", " [--quiet]"},
      // Two dashes, also for a one-letter name; only the long name is shown.
      {StringFlag("g", ""), "RESOURCE_GROUP", " [--g RESOURCE_GROUP]"},
      {BoolFlag("force,yes,y", ""), "", " [--force]"},
      {StringFlag("enabled,e", ""), "TRUE or FALSE", " [--enabled TRUE or FALSE]"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expected);
    EXPECT_EQ(UsageFragment(c.flag, c.value), c.expected);
  }
}

// The options a command line gives, read once through a flag table: each
// kind of member, given and not given, and the order a usage line may take.
struct SampleOptions {
  std::string text;
  bool on = false;
  // Optional members stay nullopt when their flag is not given.
  std::optional<std::string> maybe;
  std::optional<std::size_t> count;
};

TEST_F(CommandTableTest, AFlagTableGivesTheFlagsTheUsageAndTheParsedOptions) {
  using sdk::cli::BoolFlag;
  using sdk::cli::StringFlag;
  // Each Option ties a flag, its value name for usage and the member that receives the parsed
  // value. The table's order is the flag order and the default usage order.
  const OptionFlags<SampleOptions> table({
      Option(StringFlag("text,t", "the text"), "TEXT", &SampleOptions::text),
      Option(BoolFlag("on", "a switch"), "", &SampleOptions::on),
      Option(RegionFlag(), "REGION", &SampleOptions::maybe),
      Option(LimitFlag(), "N", &SampleOptions::count),
  });
  ASSERT_EQ(table.Flags().size(), 4u);
  EXPECT_EQ(table.Flags()[0].Name, "text,t");
  EXPECT_EQ(table.Flags()[2].Name, "region,r");
  // By default the usage follows the table order, with every flag optional and in brackets.
  EXPECT_EQ(table.Usage(), " [--text TEXT] [--on] [--region REGION] [--limit N]");
  // Indices into the table, giving the order limit, text, region, on.
  const std::size_t order[] = {3, 0, 2, 1};
  EXPECT_EQ(table.Usage(order), " [--limit N] [--text TEXT] [--region REGION] [--on]");
  // FlagOf finds a flag by the member it fills.
  EXPECT_EQ(table.FlagOf(&SampleOptions::maybe).Name, "region,r");
  EXPECT_EQ(table.FlagOf(&SampleOptions::on).Name, "on");

  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::string text;
    bool on;
    std::optional<std::string> maybe;
    std::optional<std::size_t> count;
  } cases[] = {
      {"nothing given", {}, "", false, std::nullopt, std::nullopt},
      {"every flag, short and long names", {"-t", "x y", "--on", "-r", "EU-DE", "--limit", "007"}, "x y", true, "eu-de", 7},
      {"a text given empty is empty", {"--text="}, "", false, std::nullopt, std::nullopt},
      {"a switch given false is off", {"--on=false"}, "", false, std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh app for each case, so no parsed state carries over between cases.
    sdk::cli::App app;
    std::optional<SampleOptions> parsed;
    sdk::cli::Command command;
    command.Name = "sample";
    command.Flags = table.Flags();
    command.Action = [&](sdk::cli::Context& ctx) -> Status {
      // Parse reads from the context that app.Run hands to the action, so it runs inside the
      // action.
      parsed = table.Parse(ctx);
      return {};
    };
    app.Commands = {command};
    // "app" takes the place of the program name, and the command words follow it.
    std::vector<std::string> args = {"app", "sample"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    ASSERT_TRUE(app.Run(args));
    ASSERT_TRUE(parsed.has_value());
    EXPECT_EQ(parsed->text, c.text);
    EXPECT_EQ(parsed->on, c.on);
    // The region is lowered, so "EU-DE" becomes "eu-de", and the limit "007" reads as 7.
    EXPECT_EQ(parsed->maybe, c.maybe);
    EXPECT_EQ(parsed->count, c.count);
  }
}

TEST_F(CommandTableTest, CommandsCarryTheirUsageLinesInOrder) {
  // Null arguments are enough here because only names, usage, texts and flags are read and no
  // action runs.
  const auto commands = GetCLICommands(nullptr, nullptr);
  ASSERT_EQ(commands.size(), 3u);
  struct Expected {
    std::string name;
    std::string usage;
    std::string description;
  };
  const std::vector<Expected> expected = {
      {"service-instances",
       "corvancloud monitoring service-instances [--region REGION] [--all-regions] [--g RESOURCE_GROUP] "
       "[--all-resource-groups] [--quiet] [--output FORMAT] [--limit N]",
       "Lists all the service instances for Ostrex for a account. Run `corvancloud monitoring service-instances "
       "--help` for options."},
      {"platform-metrics-receiver",
       "corvancloud monitoring platform-metrics-receiver --name NAME [--region REGION] [--force] [--dry-run] "
       "[--output FORMAT]",
       "Configures platform metrics for a given Ostrex service instance based on conditions. Run `corvancloud "
       "monitoring platform-metrics-receiver --help` for options."},
      {"alert", "corvancloud monitoring alert",
       "Monitoring alert operations. Use `corvancloud monitoring alert --help` for more options."},
  };
  for (std::size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(expected[i].name);
    EXPECT_EQ(commands[i].Name, expected[i].name);
    EXPECT_EQ(commands[i].Category, "monitoring");
    EXPECT_EQ(commands[i].Usage, expected[i].usage);
    EXPECT_EQ(commands[i].Description, expected[i].description);
    EXPECT_TRUE(commands[i].ShortName.empty());
    EXPECT_TRUE(commands[i].Aliases.empty());
  }
  // The alert command is only a group: it has no flags, no action and no usage-error handler, just
  // its list subcommand.
  const auto& alert = commands[2];
  EXPECT_TRUE(alert.Flags.empty());
  EXPECT_FALSE(alert.Action);
  EXPECT_FALSE(alert.OnUsageError);
  ASSERT_EQ(alert.Subcommands.size(), 1u);
  EXPECT_EQ(alert.Subcommands[0].Name, "list");
  EXPECT_EQ(alert.Subcommands[0].Category, "");
  EXPECT_EQ(alert.Subcommands[0].Usage,
            "corvancloud monitoring alert list --name NAME [--severity SEVERITY] [--enabled TRUE or FALSE] "
            "[--region REGION] [--output FORMAT] [--quiet] [--limit N]");
  EXPECT_EQ(alert.Subcommands[0].Description,
            "List all alerts. Use `corvancloud monitoring alert list --help` for more options.");
}

TEST_F(CommandTableTest, FlagListsHoldNamesKindsAndTextsInOrder) {
  using sdk::cli::FlagKind;
  struct Expected {
    std::string name;
    FlagKind kind;
    std::string usage;
  };
  // Texts shared by flags that several commands define.
  const std::string region = "Name of region, such as 'us-south' or 'eu-gb'.";
  const std::string output = "Specify output format: json, wide or tsv.";
  const std::string limit = "Print at most this many rows (a positive whole number).";
  const std::vector<std::pair<std::string, std::vector<Expected>>> lists = {
      {"service-instances",
       {{"region,r", FlagKind::String, region},
        {"all-regions", FlagKind::Bool, "Use to list instances from across all regions."},
        {"g", FlagKind::String, "Name of the associated resource group, such as 'Default'."},
        {"all-resource-groups,arg", FlagKind::Bool, "Use to list instances from across all resource groups."},
        {"quiet", FlagKind::Bool, "Supress verbose output."},
        {"output,o", FlagKind::String, output},
        {"limit", FlagKind::String, limit}}},
      {"platform-metrics-receiver",
       {{"name,n", FlagKind::String,
         "Name of the resource which will be configured to receive platform metrics based on conditions."},
        {"region,r", FlagKind::String, region},
        {"force,yes,y", FlagKind::Bool, "Force action."},
        {"dry-run", FlagKind::Bool, "Show which instance would receive the platform metrics, without changing anything."},
        {"output,o", FlagKind::String, "Specify output format, JSON."}}},
      {"alert list",
       {{"name,n", FlagKind::String, "Name of the instance."},
        {"severity,s", FlagKind::String, "Comma-separated list of severity of alerts."},
        {"enabled,e", FlagKind::String, "Boolean value if a instance is enabled or not."},
        {"output,o", FlagKind::String, output},
        {"region,r", FlagKind::String, region},
        {"quiet", FlagKind::Bool, "Supress verbose output."},
        {"limit", FlagKind::String, limit}}},
  };
  const auto commands = GetCLICommands(nullptr, nullptr);
  // Pointers line up each flag list with its expected list by index; the third is the list
  // subcommand's own flags.
  const std::vector<const std::vector<sdk::cli::Flag>*> actual = {&commands[0].Flags, &commands[1].Flags,
                                                                  &commands[2].Subcommands[0].Flags};
  for (std::size_t i = 0; i < lists.size(); ++i) {
    SCOPED_TRACE(lists[i].first);
    const auto& want = lists[i].second;
    // Sizes must match before the elements are compared by index.
    ASSERT_EQ(actual[i]->size(), want.size());
    for (std::size_t j = 0; j < want.size(); ++j) {
      SCOPED_TRACE(want[j].name);
      EXPECT_EQ((*actual[i])[j].Name, want[j].name);
      EXPECT_EQ((*actual[i])[j].Kind, want[j].kind);
      EXPECT_EQ((*actual[i])[j].Usage, want[j].usage);
      EXPECT_FALSE((*actual[i])[j].Hidden);
    }
  }
}

// Runs the application on the table with a UI over string streams.
class UsageErrorTest : public CommandTableTest {
 protected:
  std::istringstream in;
  std::ostringstream out, err;
  // Declared after the streams, so the streams are constructed before the UI that refers to them.
  std::unique_ptr<sdk::terminal::UI> ui = sdk::terminal::NewUI(in, out, err);

  Status run(std::vector<std::string> args) {
    sdk::cli::App app;
    app.Name = "corvancloud monitoring";
    app.Writer = &ui->Writer();
    // A one-line help template makes the help easy to compare: it prints HELP and the command's
    // name.
    app.Templates.Command = "HELP {{.Name}}\n";
    app.Commands = GetCLICommands(ui.get(), nullptr);
    // "monitoring" takes the program-name place, so the command words start after it.
    args.insert(args.begin(), "monitoring");
    return app.Run(args);
  }
};

// Standard output keeps the sentence and the help; the parser's reason goes to
// standard error and the outcome is a usage error.
TEST_F(UsageErrorTest, UnparsableOrInvalidFlagsAreUsageErrorsWithTheirReason) {
  const std::string incorrect = "Incorrect usage. Check the command syntax and retry your request.\n";
  struct Case {
    std::vector<std::string> args;
    std::string help;
    std::string reason;
  } cases[] = {
      {{"service-instances", "--output"}, "service-instances", "flag needs an argument: -output"},
      {{"service-instances", "--bogus"}, "service-instances", "flag provided but not defined: -bogus"},
      {{"service-instances", "--region", "eu-gb", "-r", "us-south"}, "service-instances",
       "Cannot use two forms of the same flag: r region"},
      {{"service-instances", "--output", "xml"}, "service-instances",
       "invalid value \"xml\" for flag --output: use json, wide or tsv"},
      {{"service-instances", "-r", ""}, "service-instances", "invalid value \"\" for flag -r: a value is needed"},
      {{"platform-metrics-receiver", "-n"}, "platform-metrics-receiver", "flag needs an argument: -n"},
      {{"platform-metrics-receiver", "--force"}, "platform-metrics-receiver", "required flag not given: --name"},
      {{"alert", "list", "--name", "a", "-n", "b"}, "list", "Cannot use two forms of the same flag: n name"},
      {{"alert", "list", "--force"}, "list", "flag provided but not defined: -force"},
      {{"alert", "list", "-n", "a", "--enabled", "maybe"}, "list",
       "invalid value \"maybe\" for flag --enabled: use true or false"},
      {{"alert", "list", "-n", "a", "--output", "table"}, "list",
       "invalid value \"table\" for flag --output: use json, wide or tsv"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    out.str("");
    err.str("");
    const auto status = run(c.args);
    ASSERT_FALSE(status);
    // Every case fails as a usage error, not as another kind of error.
    EXPECT_TRUE(status.error().is(ErrorKind::Usage));
    // Standard output holds the sentence and then the help of the failing command, for example
    // "HELP list" for alert list.
    EXPECT_EQ(out.str(), incorrect + "HELP " + c.help + "\n");
    // The reason names the flag as its source does: the parser's messages use one dash, while the
    // value checks use the form that was given, as in --output and -r.
    EXPECT_EQ(err.str(), c.reason + "\n");
  }
}

}  // namespace
}  // namespace monitoring::commands

namespace monitoring::commands {
namespace {

TEST_F(CommandTableTest, MetadataCommandsCarryFlagsButNoSubcommands) {
  // getCommands gives the plugin-metadata view of the same three commands.
  const auto commands = getCommands();
  ASSERT_EQ(commands.size(), 3u);
  std::vector<bool> hasValue;
  ASSERT_TRUE(commands[0].Flags.has_value());
  for (const auto& flag : *commands[0].Flags) hasValue.push_back(flag.HasValue);
  // HasValue is true for string flags and false for switches, in the service-instances flag order:
  // region, all-regions, g, all-resource-groups, quiet, output, limit.
  EXPECT_EQ(hasValue, (std::vector<bool>{true, false, true, false, false, true, true}));
  EXPECT_EQ((*commands[0].Flags)[0],
            (sdk::plugin::Flag{"region,r", "Name of region, such as 'us-south' or 'eu-gb'.", true, false}));
  // The third platform-metrics-receiver flag is the force switch, so it takes no value.
  EXPECT_EQ((*commands[1].Flags)[2], (sdk::plugin::Flag{"force,yes,y", "Force action.", false, false}));

  const auto& alert = commands[2];
  EXPECT_EQ(alert.Namespace, "monitoring");
  EXPECT_EQ(alert.Name, "alert");
  EXPECT_EQ(alert.Usage, "corvancloud monitoring alert");
  ASSERT_TRUE(alert.Flags.has_value());  // [] on the wire, not null
  EXPECT_TRUE(alert.Flags->empty());
  for (const auto& command : commands) {
    SCOPED_TRACE(command.Name);
    EXPECT_EQ(command.Alias, "");
    // Aliases is left unset rather than set to an empty list, unlike Flags on alert.
    EXPECT_FALSE(command.Aliases.has_value());
    EXPECT_FALSE(command.Hidden);
    EXPECT_EQ(command.Stage, "");
  }
}

}  // namespace
}  // namespace monitoring::commands
