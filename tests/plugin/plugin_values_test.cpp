/*
 * Checks that the plugin reports version 0.0.4 and that its help map carries the same version and
 * the plugin's name.
 */
#include <gtest/gtest.h>

#include "plugin/plugin_values.hpp"

namespace monitoring::plugin {
namespace {

TEST(PluginValues, VersionIsTheProjectsAndHelpCarriesIt) {
  EXPECT_EQ(PluginVersion(), "0.0.4");
  EXPECT_EQ(Help()["Version"], "0.0.4");
  EXPECT_EQ(Help()["PluginName"], std::string(PluginName));
}

}  // namespace
}  // namespace monitoring::plugin
