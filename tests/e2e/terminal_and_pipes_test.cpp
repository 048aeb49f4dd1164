// What a script in a pipe and a person at a terminal rely on: a write that
// failed is a failure, a resource group that does not exist is an error, and
// the tab-separated output carries exactly one line per row and one tab
// between columns.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "e2e/commands_fixture.hpp"

namespace monitoring::e2e {
namespace {

// Result of RunWithStdout. Status stays -1 when the pipe cannot be made or when the child did not
// exit normally, for example after the kill at the deadline. In every case err holds whatever
// standard error carried up to then.
struct Outcome {
  int status = -1;
  std::string err;
};

// Runs the plugin with standard output on `out` and SIGPIPE ignored, as a
// shell pipeline started from a program that ignores it would.
Outcome RunWithStdout(const std::vector<std::string>& args, const std::map<std::string, std::string>& env, int out) {
  Outcome outcome;
  int err[2];
  // If the pipe for standard error cannot be created, no child is started and the caller sees
  // status -1.
  if (pipe(err) != 0) return outcome;
  const pid_t pid = fork();
  if (pid == 0) {
    // The copy made by dup2 does not carry O_CLOEXEC, so standard output survives execv even when
    // `out` was opened with that flag.
    dup2(out, STDOUT_FILENO);
    dup2(err[1], STDERR_FILENO);
    close(err[0]);
    // SIGPIPE set to ignored stays ignored across execv. A write into a pipe with no reader then
    // fails with EPIPE instead of killing the plugin, which lets the closed-pipe cases check for
    // exit status 1.
    signal(SIGPIPE, SIG_IGN);
    // Variables are added to the inherited environment rather than replacing it, and an existing
    // name is overwritten.
    for (const auto& [name, value] : env) setenv(name.c_str(), value.c_str(), 1);
    // execv needs non-const char pointers, so the arguments are copied into strings the child
    // owns. argv[0] is the program path, and the array ends with nullptr.
    std::vector<std::string> copy = args;
    std::string program = PluginProgram();
    std::vector<char*> argv{program.data()};
    for (auto& a : copy) argv.push_back(a.data());
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
    // Reached only if execv failed. _exit skips the atexit handlers and stdio buffers inherited
    // from the test process, and 127 becomes the outcome status.
    _exit(127);
  }
  // The parent must drop its write end. Otherwise read never returns 0 after the child exits, and
  // the loop runs until the deadline.
  close(err[1]);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (std::chrono::steady_clock::now() < deadline) {
    pollfd fd{err[0], POLLIN, 0};
    // The one-second poll timeout only serves to recheck the deadline. Reading stops at end of
    // file or on a read error.
    if (poll(&fd, 1, 1000) <= 0) continue;
    char buffer[4096];
    const ssize_t n = read(err[0], buffer, sizeof buffer);
    if (n <= 0) break;
    outcome.err.append(buffer, static_cast<std::size_t>(n));
  }
  close(err[0]);
  int status = 0;
  // After the 30-second deadline the child may still be running. It is killed first so that
  // waitpid cannot block, and the outcome status then stays -1.
  if (std::chrono::steady_clock::now() >= deadline) kill(pid, SIGKILL);
  waitpid(pid, &status, 0);
  if (WIFEXITED(status)) outcome.status = WEXITSTATUS(status);
  return outcome;
}

class TerminalAndPipes : public CommandsTest {
 protected:
  // The sandbox is started once for every test of this suite, so requests and faults have to be
  // cleared per test or per case.
  static void SetUpTestSuite() { StartSuiteSandbox({}); }

  void SetUp() override {
    CommandsTest::SetUp();
    LogIn();
    // Every test starts logged in, with no fault left over from an earlier test.
    ASSERT_TRUE(sandbox_->ClearFaults());
  }

  std::map<std::string, std::string> PluginEnvironment() const {
    auto env = Environment();
    // Expected texts are compared byte for byte, so colour is turned off.
    env["CORVANCLOUD_COLOR"] = "false";
    env["MONITORING_EAST_ASIAN_WIDTH"] = "0";
    return env;
  }
};

// A full disk is reported with its reason; a reader that went away ends the
// command silently. Both exit 1, for every command that prints.
TEST_F(TerminalAndPipes, AWriteThatFailedIsAFailure) {
  // Writes to /dev/full fail with ENOSPC, and the expected message ends with that error's text.
  const std::string full = "could not write the output: No space left on device\n";
  struct Case {
    const char* name;
    std::vector<std::string> args;
    bool closedPipe;  // else /dev/full
    std::string err;
  } cases[] = {
      {"json listing into a full disk", {"service-instances", "--output", "json"}, false, full},
      {"table listing into a full disk", {"service-instances", "-g", "all"}, false, full},
      {"help into a full disk", {"help"}, false, full},
      {"version into a full disk", {"--version"}, false, full},
      {"alerts into a full disk", {"alert", "list", "-n", "prod-monitor"}, false, full},
      {"json listing into a closed pipe", {"service-instances", "--output", "json"}, true, ""},
      {"help into a closed pipe", {"help"}, true, ""},
      {"alerts into a closed pipe", {"alert", "list", "-n", "prod-monitor", "--output", "tsv"}, true, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    int out = -1;
    if (c.closedPipe) {
      int ends[2];
      ASSERT_EQ(pipe(ends), 0);
      close(ends[0]);  // nobody will ever read
      out = ends[1];
    } else {
      // /dev/full can be opened for writing, but every write to it fails.
      out = open("/dev/full", O_WRONLY | O_CLOEXEC);
      ASSERT_GE(out, 0);
    }
    const Outcome outcome = RunWithStdout(c.args, PluginEnvironment(), out);
    // Each case opens its own descriptor and closes it here, so none leaks into the next case.
    close(out);
    EXPECT_EQ(outcome.status, 1);
    // For a closed pipe the expected standard error is empty: the command ends with status 1 and
    // prints nothing.
    EXPECT_EQ(outcome.err, c.err);
  }
  // The same output where it can go is written whole, with exit status 0.
  auto run = Monitoring({"service-instances", "--output", "json"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "");
  // A JSON listing that was written whole ends with the closing bracket of its array and a
  // newline.
  EXPECT_TRUE(run.out.ends_with("]\n"));
}

TEST_F(TerminalAndPipes, AResourceGroupThatDoesNotExistIsAnError) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::string targeted;  // the host's targeted group, when not Default
    std::string out;
    std::string err;
  } cases[] = {
      {"named with -g",
       {"service-instances", "-g", "nonexistent"},
       "",
       "Listing service instances for us-south region and for nonexistent resource group(s)...\n",
       "FAILED\nResource group nonexistent was not found.\n\n"},
      {"targeted by the host", {"service-instances"}, "gone",
       "Listing service instances for us-south region and for gone resource group(s)...\n",
       "FAILED\nResource group gone was not found.\n\n"},
      {"json: no progress line", {"service-instances", "-g", "nonexistent", "--output", "json"}, "", "",
       "FAILED\nResource group nonexistent was not found.\n\n"},
      {"a name that would drive the terminal", {"service-instances", "-g", "x\x1b]0;pwned\a", "--quiet"}, "", "",
       "FAILED\nResource group x\\x1b]0;pwned\\x07 was not found.\n\n"},
  };
  // The host group set by the second case stays set for the later cases. Those cases pass -g, and
  // their expected messages name the -g group, so the flag wins over the targeted group.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (!c.targeted.empty()) {
      SetHostValue("ResourceGroup",
                   {{"GUID", "g-x"}, {"Name", c.targeted}, {"State", "active"}, {"Default", false}, {"QuotaID", ""}});
    }
    // Cleared per case, so the request counts below cover this run only.
    ASSERT_TRUE(sandbox_->ClearRequests());
    auto run = Monitoring(c.args);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, c.out);
    // In the last case, ESC and BEL reach standard error as the texts \x1b and \x07, so no control
    // byte is written.
    EXPECT_EQ(run.err, c.err);
    // Exactly one lookup of the groups is made, and the command stops before any search.
    EXPECT_EQ(Recorded("GET", "/v2/resource_groups").size(), 1u);
    EXPECT_TRUE(Recorded("POST", "/v3/resources/search").empty()) << "no search for a group that does not exist";
  }
  // "all" is a scope, not a group: unchanged.
  auto all = Monitoring({"service-instances", "-g", "all", "--quiet"});
  EXPECT_EQ(all.status, 0) << all.err;
}

TEST_F(TerminalAndPipes, TabSeparatedOutputHasOneLinePerRowAndOneTabPerColumn) {
  const std::string crn = "crn:v1:corvan:public:ostrex-monitor:eu-de:a/5c2f8a1e4d7b4e0f9a3c6b1d2e8f7a90:";
  // Each row ends with a tab before its newline, so the last column is empty yet still set off by
  // one tab. "&", "<eu>" and the non-ASCII name come out unchanged.
  const std::string instances =
      crn + "b4c6e8a0-5d7f-4a1c-8e3b-0f2a4c6e8b52::\tb4c6e8a0-5d7f-4a1c-8e3b-0f2a4c6e8b52\tostrex-monitor\t"
            "staging & qa <eu>\teu-de\tactive\tostrex-monitor\t\n" +
      crn + "c5d7f9b1-6e8a-4b2d-9f4c-1a3b5d7f9c43::\tc5d7f9b1-6e8a-4b2d-9f4c-1a3b5d7f9c43\tostrex-monitor\t"
            "Überwachung-café\teu-de\tactive\tostrex-monitor\t\n";
  const std::string alerts =
      "True\tHIGH\tCPU above 90%\tavg(cpu.used.percent) > 90\n"
      "True\tMEDIUM\tMemory & swap pressure\tavg(memory.used.percent) > 80 && avg(swap.used.percent) > 10\n"
      "False\tLOW\tDisk <10% free\tmin(fs.free.percent) < 10\n"
      "True\tINFO\tNeustart erkannt – Knoten\tcount(event.restart) > 0\n"
      "False\tHigh\t応答時間の悪化\thistogram_quantile(0.99, http_latency) > 2\n";
  // A fault with count 1 answers the next search with a single item whose name holds a tab, a
  // newline, an ESC and a backslash. The expected row shows each control character as an escape
  // and the backslash doubled, and fields the item lacks are printed as empty or "<nil>".
  const nlohmann::json awkwardPage = {
      {"method", "POST"}, {"path", "/v3/resources/search"}, {"status", 200}, {"count", 1},
      {"body",
       {{"limit", 5},
        {"items",
         {{{"crn", "crn:a"},
           {"name", "tab\there\nnew line\x1b[2J C:\\temp"},
           {"region", "us-south"},
           {"doc", {{"state", "active"}, {"parameters", {{"default_receiver", true}}}}}}}}}}};
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::vector<nlohmann::json> faults;
    std::string out;
  } cases[] = {
      {"instances, wide columns", {"service-instances", "-r", "eu-de", "-g", "all", "--output", "tsv"}, {}, instances},
      {"quiet changes nothing", {"service-instances", "-r", "eu-de", "-g", "all", "--output", "TSV", "--quiet"}, {},
       instances},
      {"nothing found is no line at all", {"service-instances", "-r", "jp-tok", "-g", "production", "--output", "tsv"},
       {}, ""},
      {"controls inside a value are escapes, a backslash is doubled", {"service-instances", "--output", "tsv"},
       {awkwardPage}, "\t\t<nil>\ttab\\there\\nnew line\\x1b[2J C:\\\\temp\tus-south\tactive\t<nil>\tEnabled\n"},
      {"alerts", {"alert", "list", "-n", "prod-monitor", "--output", "tsv"}, {}, alerts},
      {"filtered alerts", {"alert", "list", "-n", "prod-monitor", "--output", "tsv", "--severity", "low"}, {},
       "False\tLOW\tDisk <10% free\tmin(fs.free.percent) < 10\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Faults are cleared before each case, so the awkward page answers only its own case.
    ASSERT_TRUE(sandbox_->ClearFaults());
    for (const auto& fault : c.faults) AddFault(fault);
    auto run = Monitoring(c.args);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    // The whole output is compared, so an extra line or a doubled tab fails the case.
    EXPECT_EQ(run.out, c.out);
  }
}

TEST_F(TerminalAndPipes, QuietAlertListDropsTheProgressLineAndOK) {
  // Each column is padded to its widest cell plus three spaces. "Memory & swap pressure" has 22
  // characters and gets 6 spaces, reaching 28. The seven Japanese characters count two columns
  // each, 14, and get 14 spaces. "Neustart erkannt – Knoten" has 25 characters and gets 3 spaces,
  // so the dash counts as one column.
  const std::string table =
      "Enabled   Severity   Name                        Condition   \n"
      "True      HIGH       CPU above 90%               avg(cpu.used.percent) > 90   \n"
      "True      MEDIUM     Memory & swap pressure      avg(memory.used.percent) > 80 && avg(swap.used.percent) > 10   \n"
      "False     LOW        Disk <10% free              min(fs.free.percent) < 10   \n"
      "True      INFO       Neustart erkannt – Knoten   count(event.restart) > 0   \n"
      "False     High       応答時間の悪化              histogram_quantile(0.99, http_latency) > 2   \n";
  // Only wide output prints this line, and it comes before OK.
  const std::string progress = "Listing alerts for prod-monitor under us-south region...\n";
  struct Case {
    const char* name;
    std::vector<std::string> flags;
    std::string out;
  } cases[] = {
      {"plain", {}, "OK\n" + table},
      {"quiet", {"--quiet"}, table},
      {"quiet false", {"--quiet=false"}, "OK\n" + table},
      {"wide shows the progress line", {"--output", "wide"}, progress + "OK\n" + table},
      {"quiet wide", {"--output", "wide", "--quiet"}, table},
      {"quiet with nothing found", {"--severity", "critical", "--quiet"}, "No alerts found.\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> args{"alert", "list", "-n", "prod-monitor"};
    // The case's flags follow the name, after the command words.
    args.insert(args.end(), c.flags.begin(), c.flags.end());
    auto run = Monitoring(args);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out, c.out);
  }
}

// Switches take Go's boolean values, "=false" meaning not given; words a
// command does not take, and mistyped flags, are usage errors that say what
// was meant. None of them sends a request.
TEST_F(TerminalAndPipes, TheCommandLineMeansWhatItSays) {
  // The three progress lines show which region and group scope a run used.
  const std::string targeted = "Listing service instances for us-south region and for Default resource group(s)...\n";
  const std::string allGroups = "Listing service instances for us-south region and for all resource group(s)...\n";
  const std::string everything = "Listing service instances for all region and for all resource group(s)...\n";
  struct Case {
    const char* name;
    std::vector<std::string> args;
    int status;
    std::string outStart;  // the start of standard output
    std::string err;
  } cases[] = {
      {"--all-regions=false", {"service-instances", "--all-regions=false"}, 0, targeted, ""},
      {"--arg=false", {"service-instances", "--arg=false"}, 0, targeted, ""},
      {"--all-resource-groups=0", {"service-instances", "--all-resource-groups=0"}, 0, targeted, ""},
      {"true spellings", {"service-instances", "--all-regions=T", "--arg=True"}, 0, everything, ""},
      {"--arg=1", {"service-instances", "--arg=1"}, 0, allGroups, ""},
      {"a value Go does not read as boolean", {"service-instances", "--all-regions=yes"}, 2, kUsageError,
       "invalid boolean value \"yes\" for -all-regions: parse error\n"},
      {"a word the listing does not take", {"service-instances", "prod-monitor"}, 2, kUsageError,
       "unexpected argument \"prod-monitor\"\n"},
      {"a name without its flag", {"alert", "list", "prod-monitor"}, 2, kUsageError,
       "unexpected argument \"prod-monitor\"; did you mean --name prod-monitor?\n"},
      {"a name without its flag, receiver", {"platform-metrics-receiver", "prod-monitor", "--force"}, 2, kUsageError,
       "unexpected argument \"prod-monitor\"; did you mean --name prod-monitor?\n"},
      {"a word after the name", {"alert", "list", "-n", "prod-monitor", "high"}, 2, kUsageError,
       "unexpected argument \"high\"\n"},
      {"a word that would drive the terminal", {"service-instances", "\x1b[2J"}, 2, kUsageError,
       "unexpected argument \"\\x1b[2J\"\n"},
      {"a mistyped flag", {"service-instances", "--regoin", "eu-de"}, 2, kUsageError,
       "flag provided but not defined: -regoin\nDid you mean --region?\n"},
      {"a mistyped flag of alert list", {"alert", "list", "-n", "x", "--severty", "high"}, 2, kUsageError,
       "flag provided but not defined: -severty\nDid you mean --severity?\n"},
      {"a flag nothing is near", {"service-instances", "--frobnicate"}, 2, kUsageError,
       "flag provided but not defined: -frobnicate\n"},
  };
  // The accepted spellings, such as T, True, 1 and 0, and the refusal of "yes" match what Go's
  // strconv.ParseBool takes. The error text uses a single dash, as Go's flag package does.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Cleared per case, so the check below sees only this run's requests.
    ASSERT_TRUE(sandbox_->ClearRequests());
    auto run = Monitoring(c.args);
    EXPECT_EQ(run.status, c.status) << run.err;
    // For usage errors, standard output is checked only for beginning with kUsageError.
    EXPECT_TRUE(run.out.starts_with(c.outStart)) << run.out;
    EXPECT_EQ(run.err, c.err);
    // A usage error must be found before any request is sent.
    if (c.status != 0) {
      EXPECT_TRUE(sandbox_->Requests().empty());
    }
  }
  // "=false" is not given: it never clashes with the other form of the switch.
  auto both = Monitoring({"service-instances", "--arg=false", "--all-resource-groups", "--quiet"});
  EXPECT_EQ(both.status, 0) << both.err;
}

// A change you can look at first: --dry-run finds what a run would change
// and changes nothing; --output json gives scripts one document instead of
// the texts; a confirmation that cannot be asked says how to skip it.
TEST_F(TerminalAndPipes, AChangeYouCanLookAtBeforeYouMakeIt) {
  // This text is nested inside the document below at two spaces of indent, hence inner keys at
  // four spaces and the closing brace at two.
  const std::string prod = R"({
    "name": "prod-monitor",
    "guid": "7f3a9c2e-1b4d-4e8f-a6c0-2d5b8e1f4a70",
    "region": "us-south"
  })";
  const std::string dev = R"({
    "name": "dev-monitor",
    "guid": "2e8b4d6f-3a5c-4f7e-9b1d-6c8e0a2f4b61",
    "region": "us-south"
  })";
  // Builds the expected JSON output: two-space indent, keys in this order and a trailing newline.
  // "previous" is the literal null when nothing changed.
  auto document = [](const std::string& receiver, const std::string& previous, bool changed, bool dryRun) {
    return "{\n  \"receiver\": " + receiver + ",\n  \"previous\": " + previous + ",\n  \"changed\": " +
           (changed ? "true" : "false") + ",\n  \"dry_run\": " + (dryRun ? "true" : "false") + "\n}\n";
  };
  const std::string question =
      "You already have prod-monitor configured to receive platform metrics. Do you confirm to stop it? [y/N]> ";
  // With empty input the read meets end of file before any answer. The command fails with status 1
  // and points to --force.
  const std::string unanswered = "FAILED\nCould not read from input: EOF\nUse --force to confirm without a question.\n\n";
  // In order: the platform starts with prod-monitor as the receiver, and the
  // last rows put it back.
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::string input;
    int status;
    std::string out;
    std::string err;
    // Number of PATCH requests the case must send: two for an actual change of receiver, none for
    // previews, refusals, no-ops and usage errors.
    std::size_t updates;
  } cases[] = {
      {"preview", {"-n", "dev-monitor", "--dry-run"}, "", 0,
       "dev-monitor (2e8b4d6f-3a5c-4f7e-9b1d-6c8e0a2f4b61) would receive the platform metrics.\n"
       "prod-monitor (7f3a9c2e-1b4d-4e8f-a6c0-2d5b8e1f4a70) would stop receiving the platform metrics.\n"
       "Nothing was changed: this was a dry run.\n",
       "", 0},
      {"preview as JSON", {"-n", "dev-monitor", "--dry-run", "--output", "JSON"}, "", 0,
       document(dev, prod, false, true), "", 0},
      {"preview of what is already so", {"-n", "prod-monitor", "--dry-run"}, "", 0,
       "OK\nPlatform Metrics already set for prod-monitor.\nNothing was changed: this was a dry run.\n", "", 0},
      {"nothing needed changing, as JSON", {"-n", "prod-monitor", "--output", "json"}, "", 0,
       document(prod, "null", false, false), "", 0},
      // Input that has ended before the question: it is not asked.
      {"no terminal to ask", {"-n", "dev-monitor"}, "", 1, "", unanswered, 0},
      {"no terminal to ask, JSON", {"-n", "dev-monitor", "--output", "json"}, "", 1, "", unanswered, 0},
      {"declined, as JSON", {"-n", "dev-monitor", "--output", "json"}, "n\n", 0, document(prod, "null", false, false),
       question + "n\n", 0},
      {"the change, as JSON", {"-n", "dev-monitor", "--force", "--output", "json"}, "", 0,
       document(dev, prod, true, false), "", 2},
      {"back again, as text", {"-n", "prod-monitor", "--force"}, "", 0,
       "OK\nPlatform Metrics for instance prod-monitor has been enabled.\ndev-monitor (2e8b4d6f-3a5c-4f7e-9b1d-6c8e0a2f4b61) no "
       "longer receives the platform metrics.\n",
       "", 2},
      {"another output is a usage error", {"-n", "dev-monitor", "--output", "wide"}, "", 2, kUsageError,
       "invalid value \"wide\" for flag --output: use json\n", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(sandbox_->ClearRequests());
    std::vector<std::string> args{"platform-metrics-receiver"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    // c.input is fed to standard input. An empty string means input that has already ended.
    auto run = Monitoring(args, c.input);
    EXPECT_EQ(run.status, c.status) << run.err;
    // A usage error prints the kUsageError text first, so only the start of standard output is
    // compared.
    if (c.status == 2) {
      EXPECT_TRUE(run.out.starts_with(c.out)) << run.out;
    } else {
      EXPECT_EQ(run.out, c.out);
    }
    // In the declined case, standard error holds the question followed by the answer line "n".
    EXPECT_EQ(run.err, c.err);
    EXPECT_EQ(Recorded("PATCH", "/v2/resource_instances").size(), c.updates);
  }
}

}  // namespace
}  // namespace monitoring::e2e
