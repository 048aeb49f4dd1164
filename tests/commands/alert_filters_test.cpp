/*
 * Tests the alert-list filters and printers against six fixed alerts. passing applies a filter to
 * kAlerts and returns the names that pass. sourceOf builds an AlertSource that can restart once
 * and fail at the end. The printers write through a terminal UI over string streams, so the
 * printed text can be compared exactly, including what remains after a restart or a failure.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "commands/alert_list/filters.hpp"
#include "commands/alert_list/printers.hpp"

namespace monitoring::commands::alert_list {
namespace {

using models::Alert;

// Fields are type, name, enabled, severity label and condition; the labels mix letter case and
// include " low" with a leading blank and a literal "all".
const std::vector<Alert> kAlerts{
    {"m", "cpu", true, "High", "c1"},   {"m", "disk", false, "low", "c2"}, {"m", "mem", true, "LOW", "c3"},
    {"m", "net", true, "critical", ""}, {"m", "io", true, " low", ""},     {"m", "odd", true, "all", ""},
};

// The names of the alerts that pass; an empty test keeps every alert, as
// the command reads it.
std::vector<std::string> passing(const models::AlertTest& keep) {
  std::vector<std::string> out;
  for (const auto& alert : kAlerts) {
    // An empty AlertTest stands for no filter, so every name passes.
    if (!keep || keep(alert)) out.push_back(alert.NAME);
  }
  return out;
}

const std::vector<std::string> kEvery{"cpu", "disk", "mem", "net", "io", "odd"};

TEST(FilterAlertsByEnabled, OnlyTheExactStateFiltersAndAllIsNoTest) {
  EXPECT_EQ(passing(FilterAlertsByEnabled("true")), (std::vector<std::string>{"cpu", "mem", "net", "io", "odd"}));
  EXPECT_EQ(passing(FilterAlertsByEnabled("false")), (std::vector<std::string>{"disk"}));
  // "all" gives an empty test rather than a test that keeps everything.
  EXPECT_FALSE(FilterAlertsByEnabled("all"));
}

TEST(FilterAlertsBySeverity, TheFlagValueAsTheCommandReadsIt) {
  struct Case {
    const char* name;
    const char* severity;
    std::vector<std::string> expected;
  } cases[] = {
      {"two severities in any letter case", "high,low", {"cpu", "disk", "mem"}},
      {"the flag's letter case does not matter", "HIGH,Low", {"cpu", "disk", "mem"}},
      {"blanks and tabs around a piece are trimmed", "high, low", {"cpu", "disk", "mem"}},
      {"a trimmed piece still never matches a label with blanks", " \tlow ", {"disk", "mem"}},
      {"the order of the pieces does not matter", "low,critical,high", {"cpu", "disk", "mem", "net"}},
      {"all first does not filter", "all,high", kEvery},
      {"all later does not filter either", "high,all", kEvery},
      {"all in capitals does not filter", "ALL", kEvery},
      {"empty pieces are dropped", ",critical,,", {"net"}},
      {"an empty value does not filter", "", kEvery},
      {"only blanks and commas do not filter", " , \t,", kEvery},
      {"an unknown severity passes nothing", "urgent", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // For "high,low" the labels "High", "low" and "LOW" match regardless of case, but " low" does
    // not, because only the flag pieces are trimmed and the labels are not.
    EXPECT_EQ(passing(FilterAlertsBySeverity(c.severity)), c.expected);
  }
}

// A source that hands over `alerts`, optionally after a false start that is
// restarted, and then fails when `failure` is given.
AlertSource sourceOf(const std::vector<Alert>& alerts, bool falseStart = false, const char* failure = nullptr) {
  // The lambda captures alerts and failure by value, so the source stays usable after sourceOf
  // returns.
  return [=](const models::AlertVisitor& add, const std::function<void()>& restart) -> Status {
    if (falseStart) {
      add(kAlerts.front());
      // Calling restart tells the printer to forget the alert just added.
      restart();
    }
    for (const auto& alert : alerts) add(alert);
    // The alerts are handed over before the failure, so the printer has to hold them back; in the
    // failing case nothing reaches the output.
    if (failure) return Fail(failure);
    return {};
  };
}

TEST(PrintAlertListJSON, PrintsWhatTheSourceHandsOverAfterItsLastRestart) {
  struct Case {
    const char* name;
    AlertSource source;
    bool ok;
    std::string expected;
  } cases[] = {
      {"no alert is an empty list, never null", sourceOf({}), true, "[]\n"},
      {"a restart forgets what came before", sourceOf({}, /*falseStart=*/true), true, "[]\n"},
      {"one alert, <>& kept as they are",
       sourceOf({{"metric", "a<b>&c", false, "low", "x > 1"}}, /*falseStart=*/true), true,
       "[\n  {\n    \"type\": \"metric\",\n    \"name\": \"a<b>&c\",\n    \"enabled\": false,\n"
       "    \"severityLabel\": \"low\",\n    \"condition\": \"x > 1\"\n  }\n]\n"},
      {"a failing source prints nothing", sourceOf({kAlerts.front()}, false, "broken"), false, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::istringstream in;
    std::ostringstream out, err;
    auto ui = sdk::terminal::NewUI(in, out, err);
    auto printed = PrintAlertListJSON(*ui, c.source);
    EXPECT_EQ(printed.has_value(), c.ok);
    if (!c.ok) {
      EXPECT_EQ(printed.error().message, "broken");
    }
    EXPECT_EQ(out.str(), c.expected);
  }
}

// A long list is kept in blocks of about a megabyte while it is read: the
// text printed is the one text of the alerts after the last restart, whatever
// blocks the forgotten ones and the kept ones filled, an alert larger than a
// block among them.
TEST(PrintAlertListJSON, ALongListPrintsWhole) {
  // Names grow by 0 to 89 'n' characters, and enabled state and severity vary with i, so the items
  // differ in size and content.
  auto alertOf = [](const std::string& tag, std::size_t i) {
    return Alert{"metric", tag + " alert " + std::to_string(i) + std::string(i % 90, 'n'), i % 3 == 0,
                 i % 2 ? "high" : "low", "avg(x_" + std::to_string(i) + ") > 1"};
  };
  auto textOf = [](const Alert& a) {
    return "  {\n    \"type\": \"" + a.Type + "\",\n    \"name\": \"" + a.NAME + "\",\n    \"enabled\": " +
           (a.Enabled ? "true" : "false") + ",\n    \"severityLabel\": \"" + a.SeverityLabel +
           "\",\n    \"condition\": \"" + a.Condition + "\"\n  }";
  };
  std::vector<Alert> kept;
  for (std::size_t i = 0; i < 12000; ++i) kept.push_back(alertOf("kept", i));
  // 3 << 19 is 1,572,864 bytes, a condition larger than a block of about a megabyte.
  kept[7000].Condition.assign(std::size_t{3} << 19, 'c');
  const AlertSource source = [&](const models::AlertVisitor& add, const std::function<void()>& restart) -> Status {
    // 15,000 forgotten alerts fill several blocks before the restart drops them.
    for (std::size_t i = 0; i < 15000; ++i) add(alertOf("forgotten", i));
    restart();
    for (const auto& alert : kept) add(alert);
    return {};
  };
  std::string expected = "[\n";
  for (std::size_t i = 0; i < kept.size(); ++i) expected += textOf(kept[i]) + (i + 1 < kept.size() ? ",\n" : "\n");
  expected += "]\n";
  std::istringstream in;
  std::ostringstream out, err;
  auto ui = sdk::terminal::NewUI(in, out, err);
  ASSERT_TRUE(PrintAlertListJSON(*ui, source));
  // Comparing sizes first reports two numbers on a mismatch, where EXPECT_EQ on the whole text
  // would print megabytes; this is why the full compare uses == inside EXPECT_TRUE.
  ASSERT_EQ(out.str().size(), expected.size());
  EXPECT_TRUE(out.str() == expected);
}

TEST(PrintAlertListTSV, OneVisibleLinePerAlertAndNothingOnFailure) {
  std::istringstream in;
  std::ostringstream out, err;
  auto ui = sdk::terminal::NewUI(in, out, err);
  // A real tab and the two characters \t stay apart.
  ASSERT_TRUE(PrintAlertListTSV(*ui, sourceOf({{"m", "a\tb", true, "high", "c"}, {"m", "a\\tb", false, "low", "C:\\"}},
                                             /*falseStart=*/true)));
  // Columns are enabled, severity, name and condition. A real tab prints as backslash-t and each
  // backslash is doubled, so a\tb with a tab and the literal a\tb print differently.
  EXPECT_EQ(out.str(), "True\thigh\ta\\tb\tc\nFalse\tlow\ta\\\\tb\tC:\\\\\n");
  // The output is emptied so that the next check sees only what the failing call printed.
  out.str("");
  EXPECT_FALSE(PrintAlertListTSV(*ui, sourceOf({kAlerts.front()}, false, "broken")));
  EXPECT_EQ(out.str(), "");
}

}  // namespace
}  // namespace monitoring::commands::alert_list
