// What a script gets from the machine outputs (json, tsv): standard output
// holds the data and nothing else in every outcome, tab-separated listings
// stream page by page, --limit stops asking for pages, and flags that cannot
// go together are refused, naming both.
#include <gtest/gtest.h>

#include <sstream>

#include "e2e/commands_fixture.hpp"

namespace monitoring::e2e {
namespace {

constexpr const char* kSearch = "/v3/resources/search";
constexpr const char* kLoginFirst = "Log in to the Corvan Cloud CLI by running `corvancloud login`.\n";

enum class Outcome { Ok, LoggedOut, Failure, NotFound };

const char* outcomeName(Outcome outcome) {
  switch (outcome) {
    case Outcome::Ok:
      return "ok";
    case Outcome::LoggedOut:
      return "logged out";
    case Outcome::Failure:
      return "failure";
    case Outcome::NotFound:
      return "not found";
  }
  return "";
}

// The lines of a tab-separated text, each with its number of columns; false
// when the text does not end with a line break.
bool tsvColumns(const std::string& text, std::vector<std::size_t>& columns) {
  columns.clear();
  if (text.empty()) return true;
  if (text.back() != '\n') return false;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    columns.push_back(static_cast<std::size_t>(std::ranges::count(line, '\t')) + 1);
  }
  return true;
}

class MachineOutput : public CommandsTest {
 protected:
  // The account's five monitoring instances come in pages of two.
  static void SetUpTestSuite() { StartSuiteSandbox({"--page-size", "2"}); }

  void TearDown() override {
    ASSERT_TRUE(sandbox_->ClearFaults());
    CommandsTest::TearDown();
  }

  // A fresh host directory, logged in or not.
  void Prepare(bool loggedIn) {
    std::filesystem::remove_all(config_home_);
    std::filesystem::create_directories(config_home_);
    ASSERT_TRUE(sandbox_->ClearFaults());
    if (loggedIn) LogIn();
    ASSERT_TRUE(sandbox_->ClearRequests());
  }
};

// Every command, in each machine format it has, in each outcome: standard
// output is the data (a JSON document, or lines of the command's column
// count) or nothing, never a message; the exit status says what happened.
TEST_F(MachineOutput, StandardOutputIsDataOnlyInEveryOutcome) {
  struct Command {
    std::string name;
    std::vector<std::string> ok;        // finds something
    std::vector<std::string> notFound;  // names what is not there
    std::vector<std::string> formats;
    std::size_t tsvColumns;
    int notFoundStatus;
    bool notFoundHasData;  // an empty listing is still a document: []
  };
  const std::vector<Command> commands = {
      {"service-instances", {"service-instances", "-r", "eu-de", "-g", "all"},
       {"service-instances", "-r", "eu-de", "-g", "production"}, {"json", "tsv"}, 8, 0, true},
      {"alert list", {"alert", "list", "-n", "prod-monitor"}, {"alert", "list", "-n", "nope"}, {"json", "tsv"}, 4, 1,
       false},
      // The receiver's JSON outcome; a preview changes nothing on the shared sandbox.
      {"platform-metrics-receiver", {"platform-metrics-receiver", "-n", "dev-monitor", "--dry-run"},
       {"platform-metrics-receiver", "-n", "nope", "--dry-run"}, {"json"}, 0, 1, false},
  };
  const nlohmann::json searchFails = {{"method", "POST"}, {"path", kSearch}, {"status", 500}, {"count", -1},
                                      {"body", R"({"errors":[{"message":"the search broke"}]})"}};
  for (const auto& command : commands) {
    for (const auto& format : command.formats) {
      for (Outcome outcome : {Outcome::Ok, Outcome::LoggedOut, Outcome::Failure, Outcome::NotFound}) {
        SCOPED_TRACE(command.name + " --output " + format + ", " + outcomeName(outcome));
        Prepare(outcome != Outcome::LoggedOut);
        if (outcome == Outcome::Failure) AddFault(searchFails);
        std::vector<std::string> args = outcome == Outcome::NotFound ? command.notFound : command.ok;
        args.insert(args.end(), {"-o", format});
        auto run = Monitoring(args);
        EXPECT_FALSE(run.timed_out);

        bool hasData = outcome == Outcome::Ok || (outcome == Outcome::NotFound && command.notFoundHasData);
        int status = 0;
        if (outcome == Outcome::LoggedOut) status = 4;
        if (outcome == Outcome::Failure) status = 1;
        if (outcome == Outcome::NotFound) status = command.notFoundStatus;
        EXPECT_EQ(run.status, status) << run.out << run.err;

        if (format == "json") {
          if (hasData) {
            const auto document = nlohmann::json::parse(run.out, nullptr, false);
            EXPECT_FALSE(document.is_discarded()) << run.out;
            EXPECT_TRUE(document.is_array() || document.is_object()) << run.out;
          } else {
            EXPECT_EQ(run.out, "");
          }
        } else {
          std::vector<std::size_t> columns;
          ASSERT_TRUE(tsvColumns(run.out, columns)) << run.out;
          EXPECT_EQ(columns.empty(), !hasData || outcome == Outcome::NotFound) << run.out;
          for (std::size_t count : columns) {
            EXPECT_EQ(count, command.tsvColumns) << run.out;
          }
        }
        // What is not data is on the error stream.
        if (outcome == Outcome::LoggedOut) {
          EXPECT_EQ(run.err, kLoginFirst);
        }
        if (outcome == Outcome::Failure || (outcome == Outcome::NotFound && status == 1)) {
          EXPECT_TRUE(run.err.starts_with("FAILED\n")) << run.err;
        }
      }
    }
  }
}

// Tab-separated lines leave as their page arrives: when a later page fails,
// the lines of the pages before are there, then the failure.
TEST_F(MachineOutput, TabSeparatedListingKeepsThePagesBeforeAFailure) {
  Prepare(true);
  // The second page fails.
  AddFault({{"method", "POST"}, {"path", kSearch}, {"status", 500}, {"skip", 1}, {"count", -1},
            {"body", R"({"errors":[{"message":"the second page broke"}]})"}});
  auto run = Monitoring({"service-instances", "--all-regions", "--arg", "--output", "tsv"});
  EXPECT_EQ(run.status, 1);
  std::vector<std::size_t> columns;
  ASSERT_TRUE(tsvColumns(run.out, columns));
  EXPECT_EQ(columns, std::vector<std::size_t>(2, 8)) << run.out;
  EXPECT_EQ(run.err, "FAILED\nSomething went wrong. the second page broke\n\n");

  // JSON is one document or nothing: no part of an array.
  Prepare(true);
  AddFault({{"method", "POST"}, {"path", kSearch}, {"status", 500}, {"skip", 1}, {"count", -1},
            {"body", R"({"errors":[{"message":"the second page broke"}]})"}});
  run = Monitoring({"service-instances", "--all-regions", "--arg", "--output", "json"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "");
}

// --limit N prints N rows and asks for no page it does not need, none larger
// than what is still wanted.
TEST_F(MachineOutput, LimitStopsAskingForPages) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::size_t rows;
    std::size_t searches;
    std::vector<std::string> pageLimits;  // the "limit" of each search sent ("" without one)
  } cases[] = {
      {"one", {"service-instances", "--all-regions", "--arg", "--limit", "1", "-o", "tsv"}, 1, 1, {"1"}},
      {"three", {"service-instances", "--all-regions", "--arg", "--limit", "3", "-o", "tsv"}, 3, 1, {"3"}},
      {"more than there are", {"service-instances", "--all-regions", "--arg", "--limit", "50", "-o", "tsv"}, 5, 1,
       {"50"}},
      {"no limit: pages of the service's size, then the largest", {"service-instances", "--all-regions", "--arg",
                                                                     "-o", "tsv"},
       5, 2, {"", "1000"}},
      {"the table", {"service-instances", "--all-regions", "--arg", "--limit", "2", "--quiet"}, 3, 1, {"2"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Prepare(true);
    auto run = Monitoring(c.args);
    EXPECT_EQ(run.status, 0) << run.err;
    std::vector<std::size_t> columns;
    ASSERT_TRUE(tsvColumns(run.out, columns));
    EXPECT_EQ(columns.size(), c.rows) << run.out;  // the table: its header and the rows
    const auto searches = Recorded("POST", kSearch);
    EXPECT_EQ(searches.size(), c.searches);
    std::vector<std::string> limits;
    for (const auto& search : searches) {
      const nlohmann::json& query = search["query"];
      const auto limit = query.find("limit");
      limits.push_back(limit == query.end() ? "" : limit->is_string() ? limit->get<std::string>() : limit->dump());
    }
    EXPECT_EQ(limits, c.pageLimits);
  }

  Prepare(true);
  auto json = Monitoring({"service-instances", "--all-regions", "--arg", "--limit", "4", "-o", "json"});
  EXPECT_EQ(json.status, 0);
  const auto document = nlohmann::json::parse(json.out, nullptr, false);
  ASSERT_TRUE(document.is_array()) << json.out;
  EXPECT_EQ(document.size(), 4u);

  auto alerts = Monitoring({"alert", "list", "-n", "prod-monitor", "--limit", "2", "-o", "tsv"});
  EXPECT_EQ(alerts.status, 0);
  EXPECT_EQ(alerts.out,
            "True\tHIGH\tCPU above 90%\tavg(cpu.used.percent) > 90\n"
            "True\tMEDIUM\tMemory & swap pressure\tavg(memory.used.percent) > 80 && avg(swap.used.percent) > 10\n");
}

// What cannot be meant is refused before any request, naming what was wrong.
TEST_F(MachineOutput, FlagsThatCannotGoTogetherAndBadLimitsAreUsageErrors) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::string reason;
  } cases[] = {
      {"all regions and a region", {"service-instances", "--all-regions", "--region", "eu-de"},
       "--all-regions and --region cannot be used together."},
      {"a region and all regions, short", {"service-instances", "-r", "eu-de", "--all-regions"},
       "--all-regions and --region cannot be used together."},
      {"a group and all groups", {"service-instances", "-g", "Default", "--arg"},
       "-g and --all-resource-groups cannot be used together."},
      {"limit zero", {"service-instances", "--limit", "0"}, "invalid value \"0\" for flag --limit: use a positive whole number"},
      {"limit negative", {"alert", "list", "-n", "x", "--limit", "-3"},
       "invalid value \"-3\" for flag --limit: use a positive whole number"},
      {"limit not a number", {"service-instances", "--limit", "ten"},
       "invalid value \"ten\" for flag --limit: use a positive whole number"},
      {"limit empty", {"service-instances", "--limit="}, "invalid value \"\" for flag --limit: use a positive whole number"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Prepare(true);
    auto run = Monitoring(c.args);
    EXPECT_EQ(run.status, 2);
    EXPECT_TRUE(run.out.starts_with(kUsageError)) << run.out;
    EXPECT_EQ(run.err, c.reason + "\n");
    EXPECT_TRUE(sandbox_->Requests().empty()) << sandbox_->Requests().dump();
  }

  // A switch turned off is not given; a region in capitals is the region.
  Prepare(true);
  auto run = Monitoring({"service-instances", "--all-regions=false", "-r", "EU-DE", "-g", "all", "-o", "json"});
  EXPECT_EQ(run.status, 0) << run.err;
  ASSERT_EQ(SearchQueries().size(), 1u);
  EXPECT_EQ(SearchQueries().front(), "service_name:ostrex-monitor AND region:eu-de AND doc.resource_group_id:*");
  const auto document = nlohmann::json::parse(run.out, nullptr, false);
  ASSERT_TRUE(document.is_array()) << run.out;
  EXPECT_EQ(document.size(), 2u);
}

// A call that failed after retries says how it ended and how often it was tried.
TEST_F(MachineOutput, AFailureAfterRetriesNamesTheStatusAndTheAttempts) {
  Prepare(true);
  SetHostValue("HTTPTimeout", 30);
  AddFault({{"method", "POST"}, {"path", kSearch}, {"status", 503}, {"count", -1}, {"headers", {{"Retry-After", "0"}}},
            {"body", R"({"errors":[{"message":"search is busy"}]})"}});
  auto run = Monitoring({"service-instances", "-g", "all", "-o", "tsv"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "FAILED\nSomething went wrong. search is busy\n503 Service Unavailable after 4 attempts\n\n");
  EXPECT_EQ(Recorded("POST", kSearch).size(), 4u);
}

}  // namespace
}  // namespace monitoring::e2e
