#include <gtest/gtest.h>

#include "commands/alert_output.hpp"

namespace monitoring::commands {
namespace {

using models::Alert;

std::vector<std::string> names(const models::Alerts& a) {
  std::vector<std::string> out;
  if (a.alerts) {
    for (const auto& alert : *a.alerts) out.push_back(alert.NAME);
  }
  return out;
}

const AlertList kAlerts = std::vector<Alert>{
    {"m", "cpu", true, "High", "c1"},   {"m", "disk", false, "low", "c2"}, {"m", "mem", true, "LOW", "c3"},
    {"m", "net", true, "critical", ""}, {"m", "io", true, " low", ""},     {"m", "odd", true, "all", ""},
};

TEST(FilterAlertsByEnabled, KeepsOrderAndOnlyExactValuesFilter) {
  EXPECT_EQ(names(FilterAlertsByEnabled(kAlerts, "true")),
            (std::vector<std::string>{"cpu", "mem", "net", "io", "odd"}));
  EXPECT_EQ(names(FilterAlertsByEnabled(kAlerts, "false")), (std::vector<std::string>{"disk"}));
  EXPECT_EQ(names(FilterAlertsByEnabled(kAlerts, "all")).size(), 6u);
}

TEST(FilterAlertsByEnabled, NothingPassingLeavesTheListAbsent) {
  AlertList allEnabled = std::vector<Alert>{{"m", "cpu", true, "high", ""}};
  EXPECT_FALSE(FilterAlertsByEnabled(allEnabled, "false").alerts.has_value());
  AlertList empty = std::vector<Alert>{};
  auto kept = FilterAlertsByEnabled(empty, "all");
  ASSERT_TRUE(kept.alerts.has_value());
  EXPECT_TRUE(kept.alerts->empty());
}

TEST(FilterAlertsBySeverity, SplitPiecesMatchLowerCasedLabels) {
  struct Case {
    const char* name;
    std::vector<std::string> severity;
    std::vector<std::string> expected;
  } cases[] = {
      {"two severities in any letter case", {"high", "low"}, {"cpu", "disk", "mem"}},
      {"blank after the comma keeps blank-low only", {"high", " low"}, {"cpu", "io"}},
      {"all first does not filter", {"all", "high"}, {"cpu", "disk", "mem", "net", "io", "odd"}},
      {"all later is just a label", {"high", "all"}, {"cpu", "odd"}},
      {"empty piece matches nothing here", {"", "critical"}, {"net"}},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(names(FilterAlertsBySeverity(kAlerts, c.severity)), c.expected);
  }
}

TEST(FilterAlertsBySeverity, SortsTheCallersListInPlace) {
  std::vector<std::string> severity{"low", "critical", "high"};
  FilterAlertsBySeverity(kAlerts, severity);
  EXPECT_EQ(severity, (std::vector<std::string>{"critical", "high", "low"}));
}

}  // namespace
}  // namespace monitoring::commands
