// The host stand-in asks a plugin binary for its metadata: the answer is
// bounded, and a plugin that hangs is stopped together with everything it
// started.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "host/plugin_registry.hpp"

namespace monitoring::sandbox::host {
namespace {

namespace fs = std::filesystem;

class PluginOutputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("monitoring-plugin-output-" + std::to_string(getpid()));
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::string Script(const std::string& name, const std::string& body) {
    const fs::path path = dir_ / name;
    std::ofstream(path) << "#!/bin/sh\n" << body << "\n";
    ::chmod(path.c_str(), 0755);
    return path.string();
  }

  // Whether the process `pid` is gone (or a zombie, which holds nothing).
  static bool Gone(pid_t pid) {
    if (::kill(pid, 0) != 0) return true;
    std::ifstream status("/proc/" + std::to_string(pid) + "/stat");
    std::string pidText, command, state;
    status >> pidText >> command >> state;
    return state == "Z";
  }

  fs::path dir_;
};

TEST_F(PluginOutputTest, AnAnswerIsReadUpToTheLimitAndNoFurther) {
  struct Case {
    const char* name;
    std::string body;
    bool read;
  } cases[] = {
      {"exactly the limit", "head -c 1048576 /dev/zero | tr '\\0' ' '", true},
      {"one byte more", "head -c 1048577 /dev/zero | tr '\\0' ' '", false},
      // The reader stops at the limit; the writer is killed, not waited for.
      {"an endless answer", "exec yes", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto started = std::chrono::steady_clock::now();
    auto out = CaptureOutput(Script("answer", c.body), "SendMetadata", std::chrono::seconds(20));
    ASSERT_EQ(out.has_value(), c.read) << (out ? "" : out.error().message);
    if (c.read) {
      EXPECT_EQ(out->size(), kMaxMetadataBytes);
    } else {
      EXPECT_TRUE(out.error().message.ends_with("SendMetadata answered more than 1048576 bytes"))
          << out.error().message;
      EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(20));
    }
  }
}

TEST_F(PluginOutputTest, AHangingPluginIsKilledWithTheProcessesItStarted) {
  const fs::path pidFile = dir_ / "child.pid";
  // The plugin starts a helper that would outlive it and keep its output open.
  const std::string plugin = Script("hang", "sleep 300 & echo $! > " + pidFile.string() + "\nsleep 300");
  auto out = CaptureOutput(plugin, "SendMetadata", std::chrono::seconds(1));
  ASSERT_FALSE(out.has_value());
  EXPECT_EQ(out.error().kind, ErrorKind::Timeout);
  pid_t child = 0;
  std::ifstream(pidFile) >> child;
  ASSERT_GT(child, 0);
  // Killed at once; init reaps it a moment later.
  for (int i = 0; i < 100 && !Gone(child); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_TRUE(Gone(child)) << "the plugin's child " << child << " survived";
  if (!Gone(child)) ::kill(child, SIGKILL);
}

}  // namespace
}  // namespace monitoring::sandbox::host
