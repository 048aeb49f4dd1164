// The built plugin as the host runs it: metadata answer, help, dispatch and
// exit statuses, login check and token renewal, configuration failures.
#include <atomic>
#include <mutex>
#include <thread>

#include <gtest/gtest.h>
#include <httplib.h>
#include <nlohmann/json.hpp>

#include "plugin/plugin_process.hpp"

namespace monitoring::plugin::testing {
namespace {

// Builds a run of n blank characters for the padding of help columns, so the expected help texts
// below show exactly how many blanks sit between a name and its description.
std::string spaces(std::size_t n) { return std::string(n, ' '); }

// Exact bytes the plugin must print for the metadata request, compared whole with no trimming. Key
// order, null fields, the absence of blanks and every flag description must match. Adding a flag
// or command, or changing the version, needs the same change here. The version here matches the
// one the --version cases expect.
const std::string kMetadata =
    R"({"Name":"monitoring","Aliases":null,"Version":{"Major":0,"Minor":0,"Build":4},)"
    R"("MinCliVersion":{"Major":0,"Minor":15,"Build":1},)"
    R"("Namespaces":[{"ParentName":"","Name":"monitoring","Aliases":null,"Description":"Manage Corvan Cloud monitoring","Stage":""}],)"
    R"("Commands":[)"
    R"({"Namespace":"monitoring","Name":"service-instances","Alias":"","Aliases":null,)"
    R"("Description":"Lists all the service instances for Ostrex for a account. Run `corvancloud monitoring service-instances --help` for options.",)"
    R"("Usage":"corvancloud monitoring service-instances [--region REGION] [--all-regions] [--g RESOURCE_GROUP] [--all-resource-groups] [--quiet] [--output FORMAT] [--limit N]",)"
    R"("Flags":[{"Name":"region,r","Description":"Name of region, such as 'us-south' or 'eu-gb'.","HasValue":true,"Hidden":false},)"
    R"({"Name":"all-regions","Description":"Use to list instances from across all regions.","HasValue":false,"Hidden":false},)"
    R"({"Name":"g","Description":"Name of the associated resource group, such as 'Default'.","HasValue":true,"Hidden":false},)"
    R"({"Name":"all-resource-groups,arg","Description":"Use to list instances from across all resource groups.","HasValue":false,"Hidden":false},)"
    R"({"Name":"quiet","Description":"Supress verbose output.","HasValue":false,"Hidden":false},)"
    R"({"Name":"output,o","Description":"Specify output format: json, wide or tsv.","HasValue":true,"Hidden":false},)"
    R"({"Name":"limit","Description":"Print at most this many rows (a positive whole number).","HasValue":true,"Hidden":false}],)"
    R"("Hidden":false,"Stage":""},)"
    R"({"Namespace":"monitoring","Name":"platform-metrics-receiver","Alias":"","Aliases":null,)"
    R"("Description":"Configures platform metrics for a given Ostrex service instance based on conditions. Run `corvancloud monitoring platform-metrics-receiver --help` for options.",)"
    R"("Usage":"corvancloud monitoring platform-metrics-receiver --name NAME [--region REGION] [--force] [--dry-run] [--output FORMAT]",)"
    R"("Flags":[{"Name":"name,n","Description":"Name of the resource which will be configured to receive platform metrics based on conditions.","HasValue":true,"Hidden":false},)"
    R"({"Name":"region,r","Description":"Name of region, such as 'us-south' or 'eu-gb'.","HasValue":true,"Hidden":false},)"
    R"({"Name":"force,yes,y","Description":"Force action.","HasValue":false,"Hidden":false},)"
    R"({"Name":"dry-run","Description":"Show which instance would receive the platform metrics, without changing anything.","HasValue":false,"Hidden":false},)"
    R"({"Name":"output,o","Description":"Specify output format, JSON.","HasValue":true,"Hidden":false}],)"
    R"("Hidden":false,"Stage":""},)"
    R"({"Namespace":"monitoring","Name":"alert","Alias":"","Aliases":null,)"
    R"("Description":"Monitoring alert operations. Use `corvancloud monitoring alert --help` for more options.",)"
    R"("Usage":"corvancloud monitoring alert","Flags":[],"Hidden":false,"Stage":""}],)"
    R"("SDKVersion":{"Major":0,"Minor":3,"Build":0},"DelegateBashCompletion":false})";

// Top-level help, printed with no arguments, for help and --help, and after an undefined flag
// placed before any command. Every description starts at the same column. For example, three
// blanks plus the 17-letter service-instances plus 11 blanks is 31 characters. The 25-letter
// platform-metrics-receiver plus 3 blanks, alert plus 23, and help plus 24 also reach 31. The help
// row has no description, and the line of three blanks after it is part of the expected output.
const std::string kAppHelp =
    "NAME:\n   corvancloud monitoring - Manage Corvan Cloud monitoring.\n\n"
    "USAGE:\n   corvancloud monitoring command [arguments...] [options...]\n\n"
    "COMMANDS:\n"
    "   service-instances" + spaces(11) +
    "Lists all the service instances for Ostrex for a account. Run `corvancloud monitoring service-instances "
    "--help` for options.\n"
    "   platform-metrics-receiver" + spaces(3) +
    "Configures platform metrics for a given Ostrex service instance based on conditions. Run `corvancloud "
    "monitoring platform-metrics-receiver --help` for options.\n"
    "   alert" + spaces(23) + "Monitoring alert operations. Use `corvancloud monitoring alert --help` for more options.\n"
    "   help" + spaces(24) + "\n"
    "   \n"
    "Enter 'corvancloud monitoring help [command]' for more information about a command.\n\n"
    "HELP TOPICS:\n"
    "   environment  Settings read from the environment, with their defaults\n"
    "   exit-codes   What each exit status means\n\n";

// Help of platform-metrics-receiver, expected for --help and -h, and after kIncorrectUsage on flag
// errors of that command. The comma-separated flag names of the metadata become the option forms:
// multi-letter names take two dashes and single letters one, so force,yes,y prints as "--force,
// --yes, -y".
const std::string kPlatformHelp =
    "NAME:\n"
    "   platform-metrics-receiver - Configures platform metrics for a given Ostrex service instance based on "
    "conditions. Run `corvancloud monitoring platform-metrics-receiver --help` for options.\n"
    "\n"
    "USAGE:\n"
    "   corvancloud monitoring platform-metrics-receiver --name NAME [--region REGION] [--force] [--dry-run] "
    "[--output FORMAT]\n"
    "\n"
    "OPTIONS:\n"
    "   --name value, -n value    Name of the resource which will be configured to receive platform metrics based "
    "on conditions.\n"
    "   --region value, -r value  Name of region, such as 'us-south' or 'eu-gb'.\n"
    "   --force, --yes, -y        Force action.\n"
    "   --dry-run                 Show which instance would receive the platform metrics, without changing anything.\n"
    "   --output value, -o value  Specify output format, JSON.\n"
    "\n"
    "EXAMPLES:\n"
    "   Make dev-monitor the receiver of the platform metrics, asking before another instance stops receiving them:\n"
    "      $ corvancloud monitoring platform-metrics-receiver --name dev-monitor\n\n"
    "   See what would change, without changing anything:\n"
    "      $ corvancloud monitoring platform-metrics-receiver --name dev-monitor --dry-run\n\n"
    "   Switch without a question and write the outcome as JSON, for a script:\n"
    "      $ corvancloud monitoring platform-metrics-receiver --name dev-monitor --yes -o json\n\n";

// Help of service-instances. The flag g has only a one-letter name, so it prints as "-g value"
// although the usage line says --g. The description column follows the longest entry plus two
// blanks. "--all-resource-groups, --arg" is 28 characters; with the three-blank indent and two
// blanks it reaches 33. "--region value, -r value" is 24 characters, so it needs 6 blanks to reach
// 33 as well.
const std::string kServiceInstancesHelp =
    "NAME:\n   service-instances - Lists all the service instances for Ostrex for a account. Run `corvancloud "
    "monitoring service-instances --help` for options.\n\n"
    "USAGE:\n   corvancloud monitoring service-instances [--region REGION] [--all-regions] [--g RESOURCE_GROUP] "
    "[--all-resource-groups] [--quiet] [--output FORMAT] [--limit N]\n\n"
    "OPTIONS:\n"
    "   --region value, -r value" + spaces(6) + "Name of region, such as 'us-south' or 'eu-gb'.\n"
    "   --all-regions" + spaces(17) + "Use to list instances from across all regions.\n"
    "   -g value" + spaces(22) + "Name of the associated resource group, such as 'Default'.\n"
    "   --all-resource-groups, --arg  Use to list instances from across all resource groups.\n"
    "   --quiet" + spaces(23) + "Supress verbose output.\n"
    "   --output value, -o value" + spaces(6) + "Specify output format: json, wide or tsv.\n"
    "   --limit value" + spaces(17) + "Print at most this many rows (a positive whole number).\n\n"
    "EXAMPLES:\n"
    "   List the instances in the targeted region and resource group:\n"
    "      $ corvancloud monitoring service-instances\n\n"
    "   List the instances of every region and resource group, with their IDs:\n"
    "      $ corvancloud monitoring service-instances --all-regions --all-resource-groups -o wide\n\n"
    "   Write at most 100 instances of one region and resource group as JSON, for a script:\n"
    "      $ corvancloud monitoring service-instances --region eu-de -g Default -o json --limit 100\n\n";

// Group help of alert, expected for alert alone, alert --help and after an undefined flag
// following alert. Its name line repeats the command path where other texts have a description.
// The empty help row and the trailing line of three blanks must be kept.
const std::string kAlertHelp =
    "NAME:\n   corvancloud monitoring alert - corvancloud monitoring alert\n\n"
    "USAGE:\n   corvancloud monitoring alert command [arguments...] [options...]\n\n"
    "COMMANDS:\n"
    "   list   List all alerts. Use `corvancloud monitoring alert list --help` for more options.\n"
    "   help   \n"
    "   \n";

// Help of alert list, whose --name is required. Without --name, the command is a usage error with
// status 2, even when nobody is logged in.
const std::string kAlertListHelp =
    "NAME:\n   list - List all alerts. Use `corvancloud monitoring alert list --help` for more options.\n\n"
    "USAGE:\n   corvancloud monitoring alert list --name NAME [--severity SEVERITY] [--enabled TRUE or FALSE] "
    "[--region REGION] [--output FORMAT] [--quiet] [--limit N]\n\n"
    "OPTIONS:\n"
    "   --name value, -n value      Name of the instance.\n"
    "   --severity value, -s value  Comma-separated list of severity of alerts.\n"
    "   --enabled value, -e value   Boolean value if a instance is enabled or not.\n"
    "   --output value, -o value    Specify output format: json, wide or tsv.\n"
    "   --region value, -r value    Name of region, such as 'us-south' or 'eu-gb'.\n"
    "   --quiet                     Supress verbose output.\n"
    "   --limit value               Print at most this many rows (a positive whole number).\n\n"
    "EXAMPLES:\n"
    "   List the alerts of prod-monitor:\n"
    "      $ corvancloud monitoring alert list --name prod-monitor\n\n"
    "   List only the enabled alerts of high or critical severity:\n"
    "      $ corvancloud monitoring alert list --name prod-monitor --severity high,critical --enabled true\n\n"
    "   Write the alerts of prod-monitor in eu-de as JSON:\n"
    "      $ corvancloud monitoring alert list --name prod-monitor --region eu-de -o json\n\n";

// Text of the environment help topic, compared byte for byte. Only the printed text is checked
// here, not that the plugin really uses these defaults. So a change to any entry in the plugin's
// topic must be copied here exactly, blank lines included.
const std::string kEnvironmentTopic =
    "ENVIRONMENT:\n"
    "   MONITORING_GLOBAL_SEARCH_URL\n      Base URL of the global search service.\n"
    "      Default: https://api.global-search.cloud.corvan.com\n\n"
    "   MONITORING_RESOURCE_CONTROLLER_URL\n      Base URL of the resource controller.\n"
    "      Default: https://resource-controller.cloud.corvan.com\n\n"
    "   MONITORING_RESOURCE_MANAGER_URL\n      Base URL of the resource manager, with /v2.\n"
    "      Default: https://resource-controller.cloud.corvan.com/v2\n\n"
    "   MONITORING_ALERTS_DOMAIN\n      Domain of the monitoring alert API: the API of region R is https://R.DOMAIN.\n"
    "      Default: monitoring.cloud.corvan.com\n\n"
    "   SSL_CERT_FILE, SSL_CERT_DIR\n      Extra trusted CA certificates in PEM: a file, a directory.\n"
    "      Default: the system's certificate store\n\n"
    "   MONITORING_EAST_ASIAN_WIDTH\n"
    "      East Asian Ambiguous characters count two columns in tables: 1 on, 0 off.\n"
    "      Default: on when the language of LC_ALL, else LC_CTYPE, else LANG is ja, ko or zh\n\n"
    "   IAM_ENDPOINT\n      IAM token endpoint that renews the access token.\n"
    "      Default: the host's IAMEndpoint setting\n\n"
    "   MONITORING_IAM_CLIENT_SECRET\n      IAM client secret of the token renewal (never printed).\n"
    "      Default: a built-in value\n\n"
    "   MONITORING_CF_PLUGIN_REPO_URL\n      Address of the Cloud Foundry community plugin repository.\n"
    "      Default: https://plugins.cloudfoundry.org\n\n"
    "   CORVANCLOUD_HTTP_TIMEOUT, NIMBREL_HTTP_TIMEOUT\n"
    "      Time limit of one HTTP request in seconds, when a positive whole number; else the host's HTTPTimeout "
    "setting.\n"
    "      Default: 60 seconds\n\n"
    "   CORVANCLOUD_TRACE, NIMBREL_TRACE\n"
    "      HTTP trace: true writes it to standard error, a path appends it to that file (mode 0600), false turns it "
    "off; else the host's Trace setting.\n"
    "      Default: off\n\n"
    "   CORVANCLOUD_COLOR, NIMBREL_COLOR, NO_COLOR, TERM\n"
    "      Colours: true or false; else the host's ColorEnabled setting. NO_COLOR turns them off unless "
    "CORVANCLOUD_COLOR is true, and TERM=dumb shows none.\n"
    "      Default: on for a terminal\n\n"
    "   LC_ALL, LC_MESSAGES, LANG\n"
    "      Language of the texts when the host has no Locale setting: the first of these that is set decides.\n"
    "      Default: en_US\n\n"
    "   MONITORING_MAX_RESPONSE_BYTES\n"
    "      Largest response body in bytes, counted after decompression; a longer answer fails the command.\n"
    "      Default: 268435456 (256 MiB)\n\n"
    "   MONITORING_PROGRESS\n"
    "      Progress while a command waits: plain prints plain lines for screen readers, off shows none.\n"
    "      Default: the animated live line\n\n"
    "   https_proxy, no_proxy, all_proxy\n      Proxies of the HTTPS requests, as libcurl reads them.\n"
    "      Default: none\n\n";

// Text of the exit-codes topic. The tests below observe statuses 0, 1, 2 and 4. Statuses 130 and
// 141 appear only in this text.
const std::string kExitCodesTopic =
    "EXIT STATUS:\n"
    "   0    The command did what was asked; also help, --version and a confirmation answered with no.\n"
    "   1    The command failed: a platform call failed, an answer could not be read, nothing has the given name, or "
    "standard output could not be written. The FAILED block on standard error says why.\n"
    "   2    A usage error or an unknown command, a host configuration that cannot be read, or an interrupted hidden "
    "read.\n"
    "   4    Not logged in, or the stored login was refused: run `corvancloud login`.\n"
    "   130  Interrupted with Ctrl-C (SIGINT), as a shell reports it.\n"
    "   141  The reader of standard output went away (SIGPIPE), as a shell reports it.\n\n";

// Goes to standard output ahead of the command's own help on a flag error, while the specific flag
// message goes to standard error.
const std::string kIncorrectUsage = "Incorrect usage. Check the command syntax and retry your request.\n";
// Status 4 goes with this line: it is written to standard output for normal output and to standard
// error when JSON output was asked for.
const std::string kLoginFirst = "Log in to the Corvan Cloud CLI by running `corvancloud login`.\n";
// FAILED block for a refused refresh token, ending in a blank line, printed with status 4.
const std::string kInvalidRefresh =
    "FAILED\nInvalid refresh token. Use `corvancloud login` to get a new token.\n\n";

// Message for a name that is not a command, printed on standard output with status 2. Any
// suggestion of a near name goes separately to standard error.
std::string notRegistered(const std::string& name) {
  return "'" + name + "' is not a registered command. See 'corvancloud monitoring help'.\n";
}

// No host file is written, so the metadata answer needs no session or configuration and writes
// nothing to standard error.
TEST(PluginMetadataAnswer, IsTheCompactRecordAndNothingElse) {
  ConfigHome home;
  const auto result = RunPlugin(home, {"SendMetadata"});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out, kMetadata);
  EXPECT_EQ(result.err, "");
}

// The metadata keyword is matched case-sensitively and only as the sole argument. Otherwise it
// goes through normal dispatch and is reported as an unknown command. A valid session is stored so
// that the session state cannot explain the status.
TEST(PluginMetadataAnswer, OnlyTheExactSingleKeywordAsksForIt) {
  ConfigHome home;
  home.WriteHostFile(LoggedInHostFile(MakeToken(900)));
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
      {{"sendmetadata"}, notRegistered("sendmetadata")},
      {{"SendMetadata", "x"}, notRegistered("SendMetadata")},
  };
  for (const auto& [args, expected] : cases) {
    // Joining the first argument with the argument count gives each case a distinct label, such as
    // "sendmetadata1" and "SendMetadata2".
    SCOPED_TRACE(args.front() + std::to_string(args.size()));
    const auto result = RunPlugin(home, args);
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.out, expected);
    EXPECT_EQ(result.err, "");
  }
}

// One command line with its expected results. The status defaults to 0 and standard error to
// empty, so successful cases give only name, arguments and output.
struct DispatchCase {
  std::string name;
  std::vector<std::string> args;
  std::string out;
  int status = 0;
  std::string err = "";
};

// The stored token has 900 seconds left, which the renewal test shows is not renewed. No case here
// therefore contacts a token service.
TEST(PluginDispatch, AnswersEveryKindOfCommandLine) {
  ConfigHome home;
  home.WriteHostFile(LoggedInHostFile(MakeToken(900)));
  // Flag errors outside a command print "Incorrect Usage." with a capital U plus the application
  // or group help. Command-level errors print kIncorrectUsage instead. Both report the flag with
  // one dash although it was given with two.
  const std::string undefined = "Incorrect Usage. flag provided but not defined: -bogus\n\n";
  const std::string bogus = "flag provided but not defined: -bogus\n";
  // Cases cover the h alias of help, topics being reachable only through help, suggestions of near
  // names on standard error, and a clash of a flag's long and short forms. A clash is reported
  // with the short name first.
  const std::vector<DispatchCase> cases = {
      {"no arguments", {}, kAppHelp},
      {"help", {"help"}, kAppHelp},
      {"--help", {"--help"}, kAppHelp},
      {"help for a command", {"help", "service-instances"}, kServiceInstancesHelp},
      {"help for a command of a group", {"help", "alert", "list"}, kAlertListHelp},
      {"the environment topic", {"help", "environment"}, kEnvironmentTopic},
      {"the exit codes topic", {"h", "exit-codes"}, kExitCodesTopic},
      {"a topic is not a command", {"environment"}, notRegistered("environment"), 2},
      {"a topic has no subtopics", {"help", "exit-codes", "0"}, notRegistered("exit-codes"), 2},
      {"a topic is not a subcommand", {"alert", "help", "environment"}, notRegistered("environment"), 2},
      {"command --help", {"platform-metrics-receiver", "--help"}, kPlatformHelp},
      {"command -h", {"platform-metrics-receiver", "-h"}, kPlatformHelp},
      {"help for an unknown name", {"help", "frobnicate"}, notRegistered("frobnicate"), 2},
      {"unknown command", {"frobnicate"}, notRegistered("frobnicate"), 2},
      {"a near name is suggested", {"servce-instances"}, notRegistered("servce-instances"), 2,
       "Did you mean 'service-instances'?\n"},
      {"alert alone", {"alert"}, kAlertHelp},
      {"alert --help", {"alert", "--help"}, kAlertHelp},
      {"alert list --help", {"alert", "list", "--help"}, kAlertListHelp},
      {"alert with an unknown subcommand", {"alert", "lst"}, notRegistered("lst"), 2, "Did you mean 'list'?\n"},
      {"--version", {"--version"}, "corvancloud monitoring version 0.0.4\n"},
      {"-v", {"-v"}, "corvancloud monitoring version 0.0.4\n"},
      {"unknown command flag", {"service-instances", "--bogus"}, kIncorrectUsage + kServiceInstancesHelp, 2, bogus},
      {"flag without its value", {"service-instances", "--region"}, kIncorrectUsage + kServiceInstancesHelp, 2,
       "flag needs an argument: -region\n"},
      {"both forms of region", {"platform-metrics-receiver", "--region", "eu-gb", "-r", "us-south"},
       kIncorrectUsage + kPlatformHelp, 2, "Cannot use two forms of the same flag: r region\n"},
      {"both forms of name in alert list", {"alert", "list", "-n", "a", "--name", "b"},
       kIncorrectUsage + kAlertListHelp, 2, "Cannot use two forms of the same flag: n name\n"},
      {"undefined flag before the command", {"--bogus", "service-instances"}, undefined + kAppHelp, 2, bogus},
      {"undefined flag after alert", {"alert", "--bogus"}, undefined + kAlertHelp, 2, bogus},
  };
  // Each case starts a fresh plugin process against the same configuration directory, whose host
  // file the cases never change.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto result = RunPlugin(home, c.args);
    EXPECT_EQ(result.status, c.status);
    EXPECT_EQ(result.out, c.out);
    EXPECT_EQ(result.err, c.err);
  }
}

// Every service the commands could reach points at a closed loopback port.
std::map<std::string, std::string> unreachableServices() {
  // Each URL setting points at the same loopback port, so a command fails fast on connecting
  // instead of leaving the machine. The alerts domain is given as host and port without a scheme,
  // because the plugin builds the alert URL from the region and this domain.
  const std::string closed = "http://127.0.0.1:9";
  return {{"MONITORING_GLOBAL_SEARCH_URL", closed},
          {"MONITORING_RESOURCE_CONTROLLER_URL", closed},
          {"MONITORING_RESOURCE_MANAGER_URL", closed + "/v2"},
          {"MONITORING_ALERTS_DOMAIN", "127.0.0.1:9"}};
}

// Only the start of standard error is checked, because the rest of the message depends on how the
// connection failed.
TEST(PluginDispatch, FailingActionEndsWithStatusOne) {
  ConfigHome home;
  home.WriteHostFile(LoggedInHostFile(MakeToken(900)));
  const auto result = RunPlugin(home, {"service-instances", "-g", "Default", "-r", "us-south"}, unreachableServices());
  EXPECT_EQ(result.status, 1);
  EXPECT_TRUE(result.err.starts_with("FAILED\n")) << result.err;
}

// Status 2 shows that the output format is checked before the session. This host file, with a
// token 60 seconds from expiry and no IAM endpoint, gives a failed renewal with status 1 in
// MissingIamEndpointIsAFailedRenewal.
TEST(PluginDispatch, InvalidOutputValueIsAUsageErrorBeforeAnyRequest) {
  ConfigHome home;
  home.WriteHostFile(LoggedInHostFile(MakeToken(60)));  // would need a renewal, which must not happen
  const auto result = RunPlugin(home, {"service-instances", "--output", "xml"}, unreachableServices());
  EXPECT_EQ(result.status, 2);
  EXPECT_EQ(result.out, kIncorrectUsage + kServiceInstancesHelp);
  EXPECT_EQ(result.err, "invalid value \"xml\" for flag --output: use json, wide or tsv\n");
}

// Help, version and usage errors need no session; a command does.
TEST(PluginSession, LoggedOutOnlyCommandsAskToLogIn) {
  ConfigHome home;  // no host file at all
  // The usage-error case shows that flag validation also comes before the login check: alert list
  // without --name gives 2, not 4.
  const std::vector<DispatchCase> cases = {
      {"no arguments", {}, kAppHelp},
      {"help", {"help"}, kAppHelp},
      {"help alert list", {"help", "alert", "list"}, kAlertListHelp},
      {"a help topic", {"help", "exit-codes"}, kExitCodesTopic},
      {"--version", {"--version"}, "corvancloud monitoring version 0.0.4\n"},
      {"a command", {"service-instances"}, kLoginFirst, 4},
      // Machine output holds data only: the request to log in goes to the error stream.
      {"a command with JSON output", {"service-instances", "--output", "json"}, "", 4, kLoginFirst},
      {"another command", {"alert", "list", "--name", "x"}, kLoginFirst, 4},
      {"a usage error", {"alert", "list"}, kIncorrectUsage + kAlertListHelp, 2, "required flag not given: --name\n"},
      {"an unknown command", {"frob"}, notRegistered("frob"), 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto result = RunPlugin(home, c.args);
    EXPECT_EQ(result.status, c.status);
    EXPECT_EQ(result.out, c.out);
    EXPECT_EQ(result.err, c.err);
  }
}

// The host file holds only the colour setting and no token, so the command stops at the login
// check with status 4. That line is the one coloured. The environment variable set to false
// overrides the host setting and gives the plain text.
TEST(PluginSession, HostColourSettingColoursTheCommandName) {
  ConfigHome home;
  home.WriteHostFile(R"({"ColorEnabled": "true"})");
  const auto result = RunPlugin(home, {"service-instances"});
  EXPECT_EQ(result.status, 4);
  EXPECT_EQ(result.out, "Log in to the Corvan Cloud CLI by running `\x1b[33;1mcorvancloud login\x1b[0m`.\n");
  const auto off = RunPlugin(home, {"service-instances"}, {{"CORVANCLOUD_COLOR", "false"}});
  EXPECT_EQ(off.out, kLoginFirst);
}

// Truncated JSON makes even help fail with status 2 and empty standard output. The metadata
// request still succeeds, so it is answered before the host file is read.
TEST(PluginSession, BrokenHostFileIsAConfigurationErrorWithStatusTwo) {
  ConfigHome home;
  home.WriteHostFile("{\"IAMToken\": ");
  const auto result = RunPlugin(home, {"help"});
  EXPECT_EQ(result.status, 2);
  EXPECT_EQ(result.out, "");
  EXPECT_TRUE(result.err.starts_with("configuration error: ")) << result.err;
  EXPECT_EQ(home.ReadHostFile(), "{\"IAMToken\": ");  // the user's file is left alone
  const auto metadata = RunPlugin(home, {"SendMetadata"});
  EXPECT_EQ(metadata.status, 0);
  EXPECT_EQ(metadata.out, kMetadata);
}

// What a loopback token service answers instead of new tokens.
struct IamAnswer {
  int status = 0;  // 0: new tokens
  std::string body;
  // Defaults to JSON, so the refusal cases need to give only a status and a body.
  std::string contentType = "application/json";
};

// A loopback IAM token service that counts refresh requests.
class IamServer {
 public:
  // With refuse set, the server answers 400 with the same error document that the renewal test
  // expects to end in status 4.
  explicit IamServer(bool refuse)
      : IamServer(refuse ? IamAnswer{400, R"({"errorCode":"QVNIM0407E","errorMessage":"Provided refresh token is invalid"})"}
                         : IamAnswer{}) {}
  // The answer is captured by value because the constructor argument is gone by the time requests
  // arrive.
  explicit IamServer(IamAnswer answer) {
    server_.Post("/identity/token", [this, answer](const httplib::Request& req, httplib::Response& res) {
      {
        // The handler runs on the server thread while the test reads the lists from its own
        // thread, so both sides take the mutex.
        std::lock_guard lock(mutex_);
        // The form fields are recorded before the answer is chosen, so refusals are counted too.
        // An absent field is recorded as an empty string.
        refreshTokens_.push_back(req.get_param_value("refresh_token"));
        grantTypes_.push_back(req.get_param_value("grant_type"));
      }
      if (answer.status != 0) {
        res.status = answer.status;
        res.set_content(answer.body, answer.contentType);
        return;
      }
      // The access token is newToken, valid for an hour. The renewed refresh token differs from
      // the stored one, so the tests can see the host file being rewritten.
      const nlohmann::json body = {{"access_token", newToken},
                                   {"refresh_token", "refresh-2"},
                                   {"token_type", "Bearer"},
                                   {"expires_in", 3600},
                                   {"expiration", 4102444800}};
      res.set_content(body.dump(), "application/json");
    });
    port_ = server_.bind_to_any_port("127.0.0.1");
    // The socket listens from bind on, so the plugin can connect at once.
    thread_ = std::thread([this] { server_.listen_after_bind(); });
  }
  // stop makes listen_after_bind return; joining first would wait forever.
  ~IamServer() {
    server_.stop();
    thread_.join();
  }
  std::string Endpoint() const { return "http://127.0.0.1:" + std::to_string(port_); }
  // Returns a copy taken under the lock, so the caller gets a stable snapshot.
  std::vector<std::string> RefreshTokens() {
    std::lock_guard lock(mutex_);
    return refreshTokens_;
  }
  std::vector<std::string> GrantTypes() {
    std::lock_guard lock(mutex_);
    return grantTypes_;
  }

  // Declared before server_, so it is set before the constructor body starts the server. The tests
  // compare the stored token against it.
  const std::string newToken = MakeToken(3600);

 private:
  httplib::Server server_;
  int port_ = 0;
  std::thread thread_;
  std::mutex mutex_;
  std::vector<std::string> refreshTokens_;
  std::vector<std::string> grantTypes_;
};

// Parses the stored host file; a file that is not valid JSON makes the parse throw and the test
// fail.
nlohmann::json hostJson(const ConfigHome& home) { return nlohmann::json::parse(home.ReadHostFile()); }

// Tokens with 300 seconds left, already expired or unparseable are renewed, while 900 seconds is
// not. So the renewal threshold lies above 300 and at most 900 seconds.
TEST(PluginSession, TokenExpiringSoonIsRenewedBeforeTheCommand) {
  struct Case {
    std::string name;
    std::string token;
    bool renewed;
  };
  const std::vector<Case> cases = {
      {"expires in 5 minutes", MakeToken(300), true},
      {"expired an hour ago", MakeToken(-3600), true},
      {"not a signed token", "not-a-jwt", true},
      {"expires in 15 minutes", MakeToken(900), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh server and directory for each case keep the request lists and the host file from
    // carrying over.
    IamServer iam(false);
    ConfigHome home;
    home.WriteHostFile(LoggedInHostFile(c.token, "refresh-1"));
    // Help and version never renew; a command does, before its action (which
    // then fails on the closed service port).
    EXPECT_EQ(RunPlugin(home, {"--version"}, {{"IAM_ENDPOINT", iam.Endpoint()}}).status, 0);
    EXPECT_TRUE(iam.RefreshTokens().empty());
    auto env = unreachableServices();
    env["IAM_ENDPOINT"] = iam.Endpoint();
    const auto result = RunPlugin(home, {"service-instances", "-g", "all", "-r", "us-south"}, env);
    EXPECT_EQ(result.status, 1);
    // This generic failure comes from the unreachable service. It shows that the renewal finished
    // and the command's action ran.
    EXPECT_TRUE(result.err.starts_with("FAILED\nSomething went wrong.")) << result.err;
    const auto file = hostJson(home);
    if (c.renewed) {
      EXPECT_EQ(iam.RefreshTokens(), std::vector<std::string>{"refresh-1"});
      EXPECT_EQ(iam.GrantTypes(), std::vector<std::string>{"refresh_token"});
      // The plugin stores the new access token with the same "Bearer " prefix as LoggedInHostFile
      // writes.
      EXPECT_EQ(file.value("IAMToken", ""), "Bearer " + iam.newToken);
      EXPECT_EQ(file.value("IAMRefreshToken", ""), "refresh-2");
      EXPECT_EQ(file.value("Region", ""), "us-south");  // other keys kept
    } else {
      EXPECT_TRUE(iam.RefreshTokens().empty());
      EXPECT_EQ(file.value("IAMToken", ""), "Bearer " + c.token);
    }
  }
}

// Only a refusal of the stored refresh token asks for a new login (4); any
// other refusal, and a token service that fails to answer properly, is a
// failed command (1). Either way the
// session file stays byte for byte what it was.
TEST(PluginSession, RenewalRefusalsAndFailuresAreToldApart) {
  // Shared start of every renewal failure that ends in status 1.
  const std::string renewalFailed = "FAILED\nThe access token could not be renewed: ";
  struct Case {
    std::string name;
    IamAnswer answer;
    int status;
    std::string err;
  };
  // The two 400 answers name the refresh token as refused and end in status 4. The other answers
  // end in status 1. An empty expected error means only a prefix and the status and content type
  // are checked.
  const std::vector<Case> cases = {
      {"unknown refresh token", {400, R"({"errorCode":"QVNIM0407E","errorMessage":"Provided refresh token is invalid"})"},
       4, kInvalidRefresh},
      {"OAuth invalid_grant", {400, R"({"error":"invalid_grant"})"}, 4, kInvalidRefresh},
      // Not a refusal of the refresh token: a new login would not mend it.
      {"401 without a document", {401, "no", "text/plain"}, 1, renewalFailed + "401 Unauthorized\n\n"},
      {"503 with an HTML page", {503, "<html>down</html>", "text/html"}, 1, renewalFailed + "503 Service Unavailable\n\n"},
      {"200 with an HTML page", {200, "<html>portal</html>", "text/html"}, 1, ""},
      {"200 with JSON of another shape", {200, R"({"access_token":42})"}, 1, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    IamServer iam(c.answer);
    ConfigHome home;
    const std::string session = LoggedInHostFile(MakeToken(60));
    home.WriteHostFile(session);
    const auto result = RunPlugin(home, {"service-instances"}, {{"IAM_ENDPOINT", iam.Endpoint()}});
    EXPECT_EQ(result.status, c.status);
    EXPECT_EQ(result.out, "");
    if (!c.err.empty()) {
      EXPECT_EQ(result.err, c.err);
    } else {
      // Only the start is compared, because the message carries the server's port, which changes
      // from run to run.
      EXPECT_TRUE(result.err.starts_with(renewalFailed + "Unexpected answer from \"127.0.0.1:")) << result.err;
      EXPECT_NE(result.err.find("(status 200, content type \"" + c.answer.contentType), std::string::npos) << result.err;
    }
    // Exactly one request is made per case, so no answer is retried.
    EXPECT_EQ(iam.RefreshTokens().size(), 1u);
    EXPECT_EQ(home.ReadHostFile(), session);
  }
}

// Neither the environment nor this host file gives an IAM endpoint. Help still works, but the
// command stops before any request with status 1.
TEST(PluginSession, MissingIamEndpointIsAFailedRenewal) {
  ConfigHome home;
  home.WriteHostFile(LoggedInHostFile(MakeToken(60)));
  EXPECT_EQ(RunPlugin(home, {"help"}).out, kAppHelp);
  const auto result = RunPlugin(home, {"service-instances"});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err, "FAILED\nThe access token could not be renewed: IAM endpoint is not set\n\n");
}

}  // namespace
}  // namespace monitoring::plugin::testing
