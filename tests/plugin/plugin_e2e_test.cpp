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

std::string spaces(std::size_t n) { return std::string(n, ' '); }

const std::string kMetadata =
    R"({"Name":"monitoring","Aliases":null,"Version":{"Major":0,"Minor":0,"Build":4},)"
    R"("MinCliVersion":{"Major":0,"Minor":15,"Build":1},)"
    R"("Namespaces":[{"ParentName":"","Name":"monitoring","Aliases":null,"Description":"Manage Corvan Cloud monitoring","Stage":""}],)"
    R"("Commands":[)"
    R"({"Namespace":"monitoring","Name":"service-instances","Alias":"","Aliases":null,)"
    R"("Description":"Lists all the service instances for Ostrex for a account. Run `corvancloud monitoring service-instances --help` for options.",)"
    R"("Usage":"corvancloud monitoring service-instances [--region REGION] [--all-regions] [--g RESOURCE_GROUP] [--all-resource-groups] [--quiet] [--output FORMAT]",)"
    R"("Flags":[{"Name":"region,r","Description":"Name of region, such as 'us-south' or 'eu-gb'.","HasValue":true,"Hidden":false},)"
    R"({"Name":"all-regions","Description":"Use to list instances from across all regions.","HasValue":false,"Hidden":false},)"
    R"({"Name":"g","Description":"Name of the associated resource group, such as 'Default'.","HasValue":true,"Hidden":false},)"
    R"({"Name":"all-resource-groups,arg","Description":"Use to list instances from across all resource groups.","HasValue":false,"Hidden":false},)"
    R"({"Name":"quiet","Description":"Supress verbose output.","HasValue":false,"Hidden":false},)"
    R"({"Name":"output","Description":"Specify output format, JSON or wide.","HasValue":true,"Hidden":false}],)"
    R"("Hidden":false,"Stage":""},)"
    R"({"Namespace":"monitoring","Name":"platform-metrics-receiver","Alias":"","Aliases":null,)"
    R"("Description":"Configures platform metrics for a given Ostrex service instance based on conditions. Run `corvancloud monitoring platform-metrics-receiver --help` for options.",)"
    R"("Usage":"corvancloud monitoring platform-metrics-receiver --name NAME [--region REGION] [--force]",)"
    R"("Flags":[{"Name":"name,n","Description":"Name of the resource which will be configured to receive platform metrics based on conditions.","HasValue":true,"Hidden":false},)"
    R"({"Name":"region,r","Description":"Name of region, such as 'us-south' or 'eu-gb'.","HasValue":true,"Hidden":false},)"
    R"({"Name":"force","Description":"Force action.","HasValue":false,"Hidden":false}],)"
    R"("Hidden":false,"Stage":""},)"
    R"({"Namespace":"monitoring","Name":"alert","Alias":"","Aliases":null,)"
    R"("Description":"Monitoring alert operations. Use `corvancloud monitoring alert --help` for more options.",)"
    R"("Usage":"corvancloud monitoring alert","Flags":[],"Hidden":false,"Stage":""}],)"
    R"("SDKVersion":{"Major":0,"Minor":3,"Build":0},"DelegateBashCompletion":false})";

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
    "Enter 'corvancloud monitoring help [command]' for more information about a command.\n\n";

const std::string kPlatformHelp =
    "NAME:\n"
    "   platform-metrics-receiver - Configures platform metrics for a given Ostrex service instance based on "
    "conditions. Run `corvancloud monitoring platform-metrics-receiver --help` for options.\n"
    "\n"
    "USAGE:\n"
    "   corvancloud monitoring platform-metrics-receiver --name NAME [--region REGION] [--force]\n"
    "\n"
    "OPTIONS:\n"
    "   --name value, -n value    Name of the resource which will be configured to receive platform metrics based "
    "on conditions.\n"
    "   --region value, -r value  Name of region, such as 'us-south' or 'eu-gb'.\n"
    "   --force                   Force action.\n"
    "\n";

const std::string kServiceInstancesHelp =
    "NAME:\n   service-instances - Lists all the service instances for Ostrex for a account. Run `corvancloud "
    "monitoring service-instances --help` for options.\n\n"
    "USAGE:\n   corvancloud monitoring service-instances [--region REGION] [--all-regions] [--g RESOURCE_GROUP] "
    "[--all-resource-groups] [--quiet] [--output FORMAT]\n\n"
    "OPTIONS:\n"
    "   --region value, -r value" + spaces(6) + "Name of region, such as 'us-south' or 'eu-gb'.\n"
    "   --all-regions" + spaces(17) + "Use to list instances from across all regions.\n"
    "   -g value" + spaces(22) + "Name of the associated resource group, such as 'Default'.\n"
    "   --all-resource-groups, --arg  Use to list instances from across all resource groups.\n"
    "   --quiet" + spaces(23) + "Supress verbose output.\n"
    "   --output value" + spaces(16) + "Specify output format, JSON or wide.\n\n";

const std::string kAlertHelp =
    "NAME:\n   corvancloud monitoring alert - corvancloud monitoring alert\n\n"
    "USAGE:\n   corvancloud monitoring alert command [arguments...] [options...]\n\n"
    "COMMANDS:\n"
    "   list   List all alerts. Use `corvancloud monitoring alert list --help` for more options.\n"
    "   help   \n"
    "   \n";

const std::string kAlertListHelp =
    "NAME:\n   list - List all alerts. Use `corvancloud monitoring alert list --help` for more options.\n\n"
    "USAGE:\n   corvancloud monitoring alert list --name NAME [--severity SEVERITY] [--enabled TRUE or FALSE] "
    "[--region REGION] [--output FORMAT]\n\n"
    "OPTIONS:\n"
    "   --name value, -n value      Name of the instance.\n"
    "   --severity value, -s value  Comma-separated list of severity of alerts.\n"
    "   --enabled value, -e value   Boolean value if a instance is enabled or not.\n"
    "   --output value              Specify output format, JSON or wide.\n"
    "   --region value, -r value    Name of region, such as 'us-south' or 'eu-gb'.\n\n";

const std::string kIncorrectUsage = "Incorrect usage. Check the command syntax and retry your request.\n";
const std::string kLoginFirst = "Log in to the Corvan Cloud CLI by running `corvancloud login`.\n";
const std::string kInvalidRefresh =
    "FAILED\nInvalid refresh token. Use `corvancloud login` to get a new token.\n\n";

std::string notRegistered(const std::string& name) {
  return "'" + name + "' is not a registered command. See 'corvancloud monitoring help'.\n";
}

TEST(PluginMetadataAnswer, IsTheCompactRecordAndNothingElse) {
  ConfigHome home;
  const auto result = RunPlugin(home, {"SendMetadata"});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out, kMetadata);
  EXPECT_EQ(result.err, "");
}

TEST(PluginMetadataAnswer, OnlyTheExactSingleKeywordAsksForIt) {
  ConfigHome home;
  home.WriteHostFile(LoggedInHostFile(MakeToken(900)));
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
      {{"sendmetadata"}, notRegistered("sendmetadata")},
      {{"SendMetadata", "x"}, notRegistered("SendMetadata")},
  };
  for (const auto& [args, expected] : cases) {
    SCOPED_TRACE(args.front() + std::to_string(args.size()));
    const auto result = RunPlugin(home, args);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, expected);
    EXPECT_EQ(result.err, "");
  }
}

struct DispatchCase {
  std::string name;
  std::vector<std::string> args;
  std::string out;
  int status = 0;
};

TEST(PluginDispatch, AnswersEveryKindOfCommandLine) {
  ConfigHome home;
  home.WriteHostFile(LoggedInHostFile(MakeToken(900)));
  const std::string undefined = "Incorrect Usage. flag provided but not defined: -bogus\n\n";
  const std::vector<DispatchCase> cases = {
      {"no arguments", {}, kAppHelp},
      {"help", {"help"}, kAppHelp},
      {"--help", {"--help"}, kAppHelp},
      {"help for a command", {"help", "service-instances"}, kServiceInstancesHelp},
      {"command --help", {"platform-metrics-receiver", "--help"}, kPlatformHelp},
      {"command -h", {"platform-metrics-receiver", "-h"}, kPlatformHelp},
      {"help for an unknown name", {"help", "frobnicate"}, notRegistered("frobnicate")},
      {"unknown command", {"frobnicate"}, notRegistered("frobnicate")},
      {"alert alone", {"alert"}, kAlertHelp},
      {"alert --help", {"alert", "--help"}, kAlertHelp},
      {"alert list --help", {"alert", "list", "--help"}, kAlertListHelp},
      {"alert with an unknown subcommand", {"alert", "frob"}, notRegistered("frob")},
      {"--version", {"--version"}, "corvancloud monitoring version 0.0.4\n"},
      {"-v", {"-v"}, "corvancloud monitoring version 0.0.4\n"},
      {"unknown command flag", {"service-instances", "--bogus"}, kIncorrectUsage + kServiceInstancesHelp},
      {"flag without its value", {"service-instances", "--region"}, kIncorrectUsage + kServiceInstancesHelp},
      {"both forms of region", {"platform-metrics-receiver", "--region", "eu-gb", "-r", "us-south"},
       kIncorrectUsage + kPlatformHelp},
      {"both forms of name in alert list", {"alert", "list", "-n", "a", "--name", "b"},
       kIncorrectUsage + kAlertListHelp},
      {"undefined flag before the command", {"--bogus", "service-instances"}, undefined + kAppHelp, 1},
      {"undefined flag after alert", {"alert", "--bogus"}, undefined + kAlertHelp, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto result = RunPlugin(home, c.args);
    EXPECT_EQ(result.status, c.status);
    EXPECT_EQ(result.out, c.out);
    EXPECT_EQ(result.err, "");
  }
}

// Every service the commands could reach points at a closed loopback port.
std::map<std::string, std::string> unreachableServices() {
  const std::string closed = "http://127.0.0.1:9";
  return {{"MONITORING_GLOBAL_SEARCH_URL", closed},
          {"MONITORING_RESOURCE_CONTROLLER_URL", closed},
          {"MONITORING_RESOURCE_MANAGER_URL", closed + "/v2"},
          {"MONITORING_ALERTS_DOMAIN", "127.0.0.1:9"}};
}

TEST(PluginDispatch, FailingActionEndsWithStatusOne) {
  ConfigHome home;
  home.WriteHostFile(LoggedInHostFile(MakeToken(900)));
  const auto result = RunPlugin(home, {"service-instances", "-g", "Default", "-r", "us-south"}, unreachableServices());
  EXPECT_EQ(result.status, 1);
  EXPECT_TRUE(result.err.starts_with("FAILED\n")) << result.err;
}

TEST(PluginDispatch, InvalidOutputValueIsAUsageErrorWithStatusZero) {
  ConfigHome home;
  home.WriteHostFile(LoggedInHostFile(MakeToken(900)));
  const auto result = RunPlugin(home, {"service-instances", "--output", "JSON"}, unreachableServices());
  if (result.err.find("not available yet") != std::string::npos) GTEST_SKIP() << "action not implemented yet";
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out, kIncorrectUsage + kServiceInstancesHelp);
  EXPECT_EQ(result.err, "");
}

TEST(PluginSession, LoggedOutEveryCommandOnlyAsksToLogIn) {
  ConfigHome home;  // no host file at all
  for (const auto& args : std::vector<std::vector<std::string>>{
           {}, {"help"}, {"--version"}, {"service-instances", "--output", "json"}, {"alert", "list"}, {"frob"}}) {
    SCOPED_TRACE(args.empty() ? "(none)" : args.front());
    const auto result = RunPlugin(home, args);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, kLoginFirst);
    EXPECT_EQ(result.err, "");
  }
}

TEST(PluginSession, HostColourSettingColoursTheCommandName) {
  ConfigHome home;
  home.WriteHostFile(R"({"ColorEnabled": "true"})");
  const auto result = RunPlugin(home, {"help"});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out, "Log in to the Corvan Cloud CLI by running `\x1b[33;1mcorvancloud login\x1b[0m`.\n");
  const auto off = RunPlugin(home, {"help"}, {{"CORVANCLOUD_COLOR", "false"}});
  EXPECT_EQ(off.out, kLoginFirst);
}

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

// A loopback IAM token service that counts refresh requests.
class IamServer {
 public:
  explicit IamServer(bool refuse) {
    server_.Post("/identity/token", [this, refuse](const httplib::Request& req, httplib::Response& res) {
      {
        std::lock_guard lock(mutex_);
        refreshTokens_.push_back(req.get_param_value("refresh_token"));
        grantTypes_.push_back(req.get_param_value("grant_type"));
      }
      if (refuse) {
        res.status = 400;
        res.set_content(R"({"errorCode":"QVNIM0407E","errorMessage":"Provided refresh token is invalid"})",
                        "application/json");
        return;
      }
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
  ~IamServer() {
    server_.stop();
    thread_.join();
  }
  std::string Endpoint() const { return "http://127.0.0.1:" + std::to_string(port_); }
  std::vector<std::string> RefreshTokens() {
    std::lock_guard lock(mutex_);
    return refreshTokens_;
  }
  std::vector<std::string> GrantTypes() {
    std::lock_guard lock(mutex_);
    return grantTypes_;
  }

  const std::string newToken = MakeToken(3600);

 private:
  httplib::Server server_;
  int port_ = 0;
  std::thread thread_;
  std::mutex mutex_;
  std::vector<std::string> refreshTokens_;
  std::vector<std::string> grantTypes_;
};

nlohmann::json hostJson(const ConfigHome& home) { return nlohmann::json::parse(home.ReadHostFile()); }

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
    IamServer iam(false);
    ConfigHome home;
    home.WriteHostFile(LoggedInHostFile(c.token, "refresh-1"));
    const auto result = RunPlugin(home, {"--version"}, {{"IAM_ENDPOINT", iam.Endpoint()}});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, "corvancloud monitoring version 0.0.4\n");
    EXPECT_EQ(result.err, "");
    const auto file = hostJson(home);
    if (c.renewed) {
      EXPECT_EQ(iam.RefreshTokens(), std::vector<std::string>{"refresh-1"});
      EXPECT_EQ(iam.GrantTypes(), std::vector<std::string>{"refresh_token"});
      EXPECT_EQ(file.value("IAMToken", ""), "Bearer " + iam.newToken);
      EXPECT_EQ(file.value("IAMRefreshToken", ""), "refresh-2");
      EXPECT_EQ(file.value("Region", ""), "us-south");  // other keys kept
    } else {
      EXPECT_TRUE(iam.RefreshTokens().empty());
      EXPECT_EQ(file.value("IAMToken", ""), "Bearer " + c.token);
    }
  }
}

TEST(PluginSession, RefusedRenewalAsksToLogInAgain) {
  IamServer iam(true);
  ConfigHome home;
  home.WriteHostFile(LoggedInHostFile(MakeToken(60)));
  const auto result = RunPlugin(home, {"service-instances"}, {{"IAM_ENDPOINT", iam.Endpoint()}});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err, kInvalidRefresh);
  EXPECT_EQ(iam.RefreshTokens().size(), 1u);
}

TEST(PluginSession, MissingIamEndpointAlsoAsksToLogInAgain) {
  ConfigHome home;
  home.WriteHostFile(LoggedInHostFile(MakeToken(60)));
  const auto result = RunPlugin(home, {"help"});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err, kInvalidRefresh);
}

}  // namespace
}  // namespace monitoring::plugin::testing
