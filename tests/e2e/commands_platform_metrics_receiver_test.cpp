// platform-metrics-receiver: each case starts its own sandbox with a small
// platform whose receivers it chooses, since the command changes them.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "e2e/commands_fixture.hpp"

namespace monitoring::e2e {
namespace {

// Account id shared by the user, the resource group and every instance of the platform built
// below.
constexpr const char* kAccount = "5c2f8a1e4d7b4e0f9a3c6b1d2e8f7a90";
// GUIDs of the four instances; Updates() and the expected updates name instances by these.
constexpr const char* kTarget = "11111111-1111-4111-8111-111111111111";
constexpr const char* kOther = "22222222-2222-4222-8222-222222222222";
constexpr const char* kOther2 = "33333333-3333-4333-8333-333333333333";
// The instance literally named "all", used to show that a name equal to the scope keyword is still
// looked up as a name.
constexpr const char* kAll = "44444444-4444-4444-8444-444444444444";
// Tail shared by every English receiver question, which reads "You already have <name> " + kPrompt
// + " [y/N]> ".
constexpr const char* kPrompt = "configured to receive platform metrics. Do you confirm to stop it?";
// Success output once target is the receiver; switchedFrom appends to it.
constexpr const char* kEnabled = "OK\nPlatform Metrics for instance target has been enabled.\n";
// After a switch: the instance that lost the role is named, with its GUID.
std::string switchedFrom(const std::string& previous, const std::string& guid) {
  // E.g. switchedFrom("other", kOther) yields kEnabled followed by "other (" + kOther + ") no
  // longer receives the platform metrics.\n".
  return kEnabled + previous + " (" + guid + ") no longer receives the platform metrics.\n";
}

// One PATCH of a resource instance, reduced to the instance GUID and the default_receiver value it
// sent; the defaulted == lets vectors of these be compared in request order.
struct Update {
  std::string guid;
  bool receiver;
  bool operator==(const Update&) const = default;
};

// Lets gtest print an Update in failure messages as guid=true or guid=false.
void PrintTo(const Update& u, std::ostream* os) { *os << u.guid << "=" << (u.receiver ? "true" : "false"); }

// One instance record of the sandbox data; parameters.default_receiver marks the instance that
// receives the platform metrics.
nlohmann::json instance(const std::string& name, const std::string& guid, const std::string& region,
                        bool receiver) {
  return {{"guid", guid},
          {"name", name},
          {"region", region},
          {"account_id", kAccount},
          {"resource_group_id", "0a1b2c3d4e5f40718293a4b5c6d7e8f9"},
          {"parameters", {{"default_receiver", receiver}}}};
}

// other (us-south), target (us-south), other2 (eu-gb) and all (eu-gb), in
// this search order; `receivers` names the ones that receive the metrics.
nlohmann::json platform(const std::vector<std::string>& receivers) {
  // True when the instance name is listed in receivers; an empty list gives a platform with no
  // receiver.
  auto is = [&](const char* name) { return std::find(receivers.begin(), receivers.end(), name) != receivers.end(); };
  // One account, one user of it, two regions and one default group named Default hold the four
  // instances.
  return {{"accounts", {{{"id", kAccount}, {"name", "Receiver Account"}}}},
          {"users",
           {{{"api_key", "sandbox-demo-api-key"},
             {"iam_id", "CorvanID-270000DEMO"},
             {"email", "demo@sandbox.example"},
             {"account_id", kAccount}}}},
          {"regions", {"us-south", "eu-gb"}},
          {"resource_groups",
           {{{"id", "0a1b2c3d4e5f40718293a4b5c6d7e8f9"}, {"account_id", kAccount}, {"name", "Default"}, {"default", true}}}},
          {"instances",
           {instance("other", kOther, "us-south", is("other")), instance("target", kTarget, "us-south", is("target")),
            instance("other2", kOther2, "eu-gb", is("other2")), instance("all", kAll, "eu-gb", is("all"))}}};
}

constexpr const char* kNothingChanged = "Nothing was changed.\n";

// Each case needs receivers of its own, so the fixture starts a sandbox per case instead of one
// per suite.
class PlatformMetricsReceiverCommand : public CommandsTest {
 protected:
  static void SetUpTestSuite() {
    // The directory is named after the process id, so two test processes running at once write
    // different platform files.
    suite_dir_ = std::filesystem::temp_directory_path() / ("monitoring-e2e-receiver-" + std::to_string(getpid()));
    std::filesystem::create_directories(suite_dir_);
  }
  static void TearDownTestSuite() { std::filesystem::remove_all(suite_dir_); }
  // Does nothing: the base set-up and the login happen in StartPlatform, once a sandbox with the
  // case's data is running.
  void SetUp() override {}
  // The sandbox is stopped and released before the base tear-down, and only if the case started
  // one.
  void TearDown() override {
    if (sandbox_) sandbox_->Stop();
    sandbox_.reset();
    CommandsTest::TearDown();
  }

  // A fresh sandbox holding `data`, and a session logged in to it.
  void StartPlatform(const nlohmann::json& data, const std::vector<std::string>& login = {}) {
    // A test may start several platforms in turn; the previous sandbox is stopped before its data
    // file is overwritten.
    if (sandbox_) sandbox_->Stop();
    const auto file = suite_dir_ / "platform.json";
    // trunc replaces the previous data; the stream is a temporary, so it is flushed and closed at
    // the end of this statement, before the sandbox starts.
    std::ofstream(file, std::ios::trunc) << data.dump();
    sandbox_ = std::make_unique<SandboxProcess>();
    auto started = sandbox_->Start(suite_dir_.string(), {"--data", file.string()});
    ASSERT_TRUE(started) << started.error().message;
    // The base set-up runs after each new sandbox, then LogIn takes login as extra arguments, e.g.
    // {"-r", ""} for a session with no targeted region.
    CommandsTest::SetUp();
    LogIn(login);
  }

  // Turns the recorded PATCH requests into Updates, in the order they were sent.
  std::vector<Update> Updates() const {
    std::vector<Update> updates;
    for (const auto& request : Recorded("PATCH", "/v2/resource_instances/")) {
      // Parsed without exceptions: a body that is not JSON yields a discarded value, which is not
      // an object and so counts as receiver false.
      auto body = nlohmann::json::parse(request.value("body", ""), nullptr, false);
      bool receiver = body.is_object() && body["parameters"].value("default_receiver", false);
      // The GUID is what follows the path prefix, e.g. "/v2/resource_instances/" + kTarget leaves
      // kTarget.
      updates.push_back({request["path"].get<std::string>().substr(std::string("/v2/resource_instances/").size()),
                         receiver});
    }
    return updates;
  }
};

TEST_F(PlatformMetricsReceiverCommand, ReceiverChoicesAndTheirUpdates) {
  // The question about the current receiver other, up to the prompt marker; the answer follows on
  // the same line.
  const std::string askOther = std::string("You already have other ") + kPrompt + " [y/N]> ";
  // Expected err when no instance in us-south carries the name; kSeeInstances is the hint shared
  // with the fixture.
  const std::string notFound = std::string("FAILED\nNo instance found with name Prod for targeted region us-south. ") +
                               kSeeInstances + "\n\n";
  struct Case {
    const char* name;
    std::vector<std::string> receivers;
    std::vector<std::string> args;
    std::string input;
    // Expected stdout: the question, then the answer read from input (a bare Enter leaves only a
    // newline and takes the default N), then the result; an answer like "maybe" draws the reminder
    // and the question again.
    std::string out;
    std::string err;
    // 1 when the answer cannot be read or the name is not found, else 0.
    int status;
    // PATCHes in the order sent: a switch, whether by yes or by --force, turns the old receiver
    // off before turning target on; a declined, unread or needless change sends none.
    std::vector<Update> updates;
  } cases[] = {
      {"already the receiver", {"target"}, {"--name", "target"}, "",
       "OK\nPlatform Metrics already set for target.\n", "", 0, {}},
      {"no receiver yet", {}, {"--name", "target"}, "", kEnabled, "", 0, {{kTarget, true}}},
      {"another receiver, answer no", {"other"}, {"--name", "target"}, "n\n", askOther + "n\n" + kNothingChanged,
       "", 0, {}},
      {"another receiver, just Enter", {"other"}, {"--name", "target"}, "\n", askOther + "\n" + kNothingChanged, "",
       0, {}},
      {"another receiver, answer yes", {"other"}, {"-n", "target"}, "y\n", askOther + "y\n" + switchedFrom("other", kOther), "", 0,
       {{kOther, false}, {kTarget, true}}},
      {"another receiver, forced", {"other"}, {"--name", "target", "--force"}, "", switchedFrom("other", kOther), "", 0,
       {{kOther, false}, {kTarget, true}}},
      {"a bad answer asks again", {"other"}, {"--name", "target"}, "maybe\nyes\n",
       askOther + "maybe\nPlease enter 'y', 'n', 'yes' or 'no'.\n" + askOther + "yes\n" + switchedFrom("other", kOther), "", 0,
       {{kOther, false}, {kTarget, true}}},
      // Input at its end before the question: nobody can answer, nothing is asked.
      {"the answer cannot be read", {"other"}, {"--name", "target"}, "", "",
       "FAILED\nCould not read from input: EOF\nUse --force to confirm without a question.\n\n", 1, {}},
      {"names compare exactly", {"other"}, {"--name", "Prod"}, "", "", notFound, 1, {}},
      {"another region is not searched", {}, {"--name", "other2"}, "", "",
       std::string("FAILED\nNo instance found with name other2 for targeted region us-south. ") + kSeeInstances +
           "\n\n",
       1, {}},
      {"an explicit region", {}, {"--name", "other2", "-r", "eu-gb"}, "",
       "OK\nPlatform Metrics for instance other2 has been enabled.\n", "", 0, {{kOther2, true}}},
      {"an instance may be named all", {}, {"--name", "all", "--region", "eu-gb"}, "",
       "OK\nPlatform Metrics for instance all has been enabled.\n", "", 0, {{kAll, true}}},
  };
  // Each case gets a fresh platform, so receivers and recorded requests never carry over from the
  // previous case.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    StartPlatform(platform(c.receivers));
    std::vector<std::string> args{"platform-metrics-receiver"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    auto run = Monitoring(args, c.input);
    EXPECT_EQ(run.out, c.out);
    EXPECT_EQ(run.err, c.err);
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(Updates(), c.updates);
    // Every case, failing ones included, searches exactly once: in us-south, unless -r or --region
    // names eu-gb.
    auto searches = SearchQueries();
    ASSERT_EQ(searches.size(), 1u);
    EXPECT_TRUE(searches[0] == "service_name:ostrex-monitor AND region:us-south" ||
                searches[0] == "service_name:ostrex-monitor AND region:eu-gb")
        << searches[0];
  }
}

// Rejected flags stop the command before any request: status 2, the reason on err and usage text
// on out.
TEST_F(PlatformMetricsReceiverCommand, MissingOrEmptyValuesAreUsageErrorsWithoutAnyRequest) {
  StartPlatform(platform({"other"}));
  const struct {
    std::vector<std::string> args;
    std::string reason;
  } cases[] = {
      {{"--force"}, "required flag not given: --name\n"},
      {{"--name", ""}, "invalid value \"\" for flag --name: a value is needed\n"},
      {{"--name", "target", "--region", ""}, "invalid value \"\" for flag --region: a value is needed\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reason);
    std::vector<std::string> args{"platform-metrics-receiver"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    auto run = Monitoring(args);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err, c.reason);
    EXPECT_TRUE(run.out.starts_with(kUsageError)) << run.out;
    // The command's own usage line must appear, not a general one.
    EXPECT_NE(run.out.find("corvancloud monitoring platform-metrics-receiver --name NAME [--region REGION] [--force]"),
              std::string::npos)
        << run.out;
  }
  // Checked once, after all three runs, against everything the sandbox recorded.
  EXPECT_TRUE(sandbox_->Requests().empty());
}

// No targeted region means every region: both receivers are asked about, and
// the second question defaults to the first answer.
TEST_F(PlatformMetricsReceiverCommand, ReceiversInTwoRegionsAreAskedAboutInTurn) {
  // {"-r", ""} logs in without a targeted region, so target is searched in every region, and both
  // other (us-south) and other2 (eu-gb) are found as receivers.
  StartPlatform(platform({"other", "other2"}), {"-r", ""});
  // "y" answers the first question; the empty line takes the second question's default, which is Y
  // after a first yes, as its [Y/n] marker shows.
  auto run = Monitoring({"platform-metrics-receiver", "--name", "target"}, "y\n\n");
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.out, std::string("You already have other ") + kPrompt + " [y/N]> y\n" + switchedFrom("other", kOther) +
                         "You already have other2 " + kPrompt + " [Y/n]> \n" + switchedFrom("other2", kOther2));
  // Without a region the query uses region:*, and that one search finds both receivers.
  EXPECT_EQ(SearchQueries(), std::vector<std::string>{"service_name:ostrex-monitor AND region:*"});
  // Each switch turns one old receiver off and target on, so target is set twice.
  EXPECT_EQ(Updates(), (std::vector<Update>{{kOther, false}, {kTarget, true}, {kOther2, false}, {kTarget, true}}));

  // A later no keeps the second receiver.
  StartPlatform(platform({"other", "other2"}), {"-r", ""});
  // The n after a yes keeps other2, so only the first switch is made and no message follows the
  // second question.
  run = Monitoring({"platform-metrics-receiver", "--name", "target"}, "y\nn\n");
  EXPECT_EQ(run.out, std::string("You already have other ") + kPrompt + " [y/N]> y\n" + switchedFrom("other", kOther) +
                         "You already have other2 " + kPrompt + " [Y/n]> n\n");
  EXPECT_EQ(Updates(), (std::vector<Update>{{kOther, false}, {kTarget, true}}));
}

// The second update failing after the first took the role away. A refusal
// is an answer: the old receiver is put back, or the user learns that none
// is left. A gateway's 5xx is not: the platform may have made the change (or
// still make it), so nothing is undone on a guess; the instances are read
// again and the report names every receiver.
TEST_F(PlatformMetricsReceiverCommand, AFailedSecondUpdateRestoresOrNamesTheReceiver) {
  // A fault for the PATCH of one instance: the given fault supplies the answer, and this adds the
  // method and path.
  auto onUpdateOf = [](const char* guid, nlohmann::json fault) {
    fault["method"] = "PATCH";
    fault["path"] = std::string("/v2/resource_instances/") + guid;
    return fault;
  };
  // 409 with a JSON error body: a refusal, whose message is printed after FAILED.
  const nlohmann::json refused = {{"status", 409}, {"body", R"({"errors":[{"message":"the update was refused"}]})"}};
  // 502 with an HTML body and no JSON message, so the report shows the status line instead.
  const nlohmann::json gateway = {{"status", 502}, {"body", "<html>bad gateway</html>"}, {"content_type", "text/html"}};
  // The restore is the second PATCH of other; the first one passes.
  const nlohmann::json firstPasses = onUpdateOf(kOther, {{"action", "delay"}, {"delay_ms", 0}});
  const std::string refusal = "FAILED\nthe update was refused\n";
  const struct {
    const char* name;
    std::vector<nlohmann::json> faults;
    std::string err;
    std::vector<Update> updates;
    // Expected end of other's row in a later listing: "Enabled   " when it receives, or the three
    // spaces of an empty cell.
    const char* otherReceives;
    const char* targetReceives;
  } cases[] = {
      {"restored", {onUpdateOf(kTarget, refused)}, refusal + "other receives the platform metrics again.\n\n",
       {{kOther, false}, {kTarget, true}, {kOther, true}}, "Enabled   \n", "   \n"},
      {"not restored",
       {onUpdateOf(kTarget, refused), firstPasses,
        onUpdateOf(kOther, {{"status", 403}, {"body", "<html>no</html>"}, {"content_type", "text/html"}})},
       refusal + "other could not be restored: 403 Forbidden. No instance receives the platform metrics now.\n\n",
       {{kOther, false}, {kTarget, true}, {kOther, true}}, "   \n", "   \n"},
      {"the restore answered by a gateway", {onUpdateOf(kTarget, refused), firstPasses, onUpdateOf(kOther, gateway)},
       refusal + "502 Bad Gateway\nNo instance receives the platform metrics now.\nThe platform may still apply the "
                 "update later.\n\n",
       {{kOther, false}, {kTarget, true}, {kOther, true}}, "   \n", "   \n"},
      {"a gateway answer, the update not made", {onUpdateOf(kTarget, gateway)},
       "FAILED\n502 Bad Gateway\nNo instance receives the platform metrics now.\nThe platform may still apply the "
       "update later.\n\n",
       {{kOther, false}, {kTarget, true}}, "   \n", "   \n"},
      // The platform made the change and a gateway answered 500 to it: undoing
      // the first update would leave two receivers.
      {"a gateway answer after the update was made", {onUpdateOf(kTarget, {{"status", 500}, {"apply", true}})},
       "FAILED\n500 Internal Server Error\ntarget now receives the platform metrics.\n\n",
       {{kOther, false}, {kTarget, true}}, "   \n", "Enabled   \n"},
  };
  // In each case other receives on a fresh platform, and --force goes straight to the updates
  // (other off, then target on), where the faults strike.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    StartPlatform(platform({"other"}));
    for (const auto& fault : c.faults) AddFault(fault);
    auto run = Monitoring({"platform-metrics-receiver", "--name", "target", "--force"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, c.err);
    // Refused PATCHes are recorded too; each restore case adds a third one turning other back on.
    EXPECT_EQ(Updates(), c.updates);
    // The report was read from the resource controller, one instance at a time.
    EXPECT_EQ(Recorded("GET", "/v2/resource_instances/").size(), 2u);
    // Lists both us-south instances across all groups to show who receives now; the Name column is
    // target's 6 characters plus 3, so other gets four spaces.
    auto list = Monitoring({"service-instances", "-g", "all", "--quiet"});
    EXPECT_NE(list.out.find(std::string("\nother    us-south   active   ostrex-monitor   ") + c.otherReceives),
              std::string::npos)
        << list.out;
    EXPECT_NE(list.out.find(std::string("\ntarget   us-south   active   ostrex-monitor   ") + c.targetReceives),
              std::string::npos)
        << list.out;
  }
}

// A failed search ends the command with the English generic sentence, before any question or
// update.
TEST_F(PlatformMetricsReceiverCommand, SearchFailurePrintsSomethingWentWrong) {
  StartPlatform(platform({}));
  AddFault({{"method", "POST"},
            {"path", "/v3/resources/search"},
            {"status", 500},
            {"body", R"({"errors":[{"message":"search broke"}]})"}});
  auto run = Monitoring({"platform-metrics-receiver", "--name", "target"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "FAILED\nSomething went wrong. search broke\n\n");
  EXPECT_TRUE(Updates().empty());
}

}  // namespace
}  // namespace monitoring::e2e
