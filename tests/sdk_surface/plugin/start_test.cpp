/*
 * Tests that Start skips argv[0] and takes the next argument as the command. With SendMetadata it
 * prints the metadata as JSON to stdout and never calls Run.
 */
#include <gtest/gtest.h>

#include "sdk/plugin/runtime.hpp"

namespace monitoring::sdk::plugin {
namespace {

class RecordingPlugin : public Plugin {
 public:
  PluginMetadata GetMetadata() override {
    PluginMetadata metadata;
    metadata.Name = "recorder";
    return metadata;
  }
  // Counts calls so the test can show that SendMetadata is answered without running the plugin.
  void Run(PluginContext&, const std::vector<std::string>&) override { ++runCalls; }

  int runCalls = 0;
};

TEST(StartEntry, DropsTheProgramPath) {
  RecordingPlugin plugin;
  const char* argv[] = {"/path/to/monitoring", "SendMetadata"};
  ::testing::internal::CaptureStdout();
  Start(plugin, 2, argv);
  EXPECT_TRUE(::testing::internal::GetCapturedStdout().starts_with(R"({"Name":"recorder")"));
  EXPECT_EQ(plugin.runCalls, 0);
}

}  // namespace
}  // namespace monitoring::sdk::plugin
