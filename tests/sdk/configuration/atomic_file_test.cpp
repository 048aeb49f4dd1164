#include "sdk/configuration/atomic_file.hpp"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <random>
#include <thread>

#include "sdk/configuration/test_support.hpp"

namespace monitoring::sdk::configuration {
namespace {

using testing::ModeOf;
using testing::ReadFile;
using testing::TempDir;
using testing::WriteFile;

std::size_t EntriesIn(const std::string& dir) {
  return static_cast<std::size_t>(
      std::distance(std::filesystem::directory_iterator(dir), std::filesystem::directory_iterator{}));
}

TEST(WriteFileAtomic, CreatesReplacesAndLeavesNoTemporaryFiles) {
  TempDir dir;
  const std::string path = dir / "config.json";
  ASSERT_TRUE(WriteFileAtomic(path, "first", 0600).has_value());
  EXPECT_EQ(ReadFile(path), "first");
  EXPECT_EQ(ModeOf(path), 0600u);

  ::chmod(path.c_str(), 0640);
  ASSERT_TRUE(WriteFileAtomic(path, "second", 0600).has_value());
  EXPECT_EQ(ReadFile(path), "second");
  EXPECT_EQ(ModeOf(path), 0640u) << "an existing file keeps its permission bits";
  EXPECT_EQ(EntriesIn(dir.path()), 1u);
}

TEST(WriteFileAtomic, FollowsSymlinkAndKeepsTheLink) {
  TempDir dir;
  std::filesystem::create_directories(dir / "real");
  const std::string target = dir / "real/config.json";
  WriteFile(target, "old");
  std::filesystem::create_symlink("real/config.json", dir / "link.json");

  ASSERT_TRUE(WriteFileAtomic(dir / "link.json", "new", 0600).has_value());
  EXPECT_TRUE(std::filesystem::is_symlink(dir / "link.json"));
  EXPECT_EQ(ReadFile(target), "new");
  EXPECT_EQ(EntriesIn(dir / "real"), 1u);
}

TEST(WriteFileAtomic, FailuresLeaveTheTargetAlone) {
  TempDir dir;
  struct Case {
    const char* name;
    std::string path;
  };
  std::filesystem::create_directories(dir / "adir");
  const Case cases[] = {
      {"missing directory", dir / "missing/config.json"},
      {"target is a directory", dir / "adir"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto result = WriteFileAtomic(c.path, "x", 0600);
    ASSERT_FALSE(result.has_value());
    EXPECT_NE(result.error().message.find(c.path.substr(0, c.path.rfind('/'))), std::string::npos)
        << result.error().message;
  }
  EXPECT_TRUE(std::filesystem::is_directory(dir / "adir"));
  EXPECT_EQ(EntriesIn(dir.path()), 1u);
}

// A process killed at any moment while saving leaves either the old or the
// new document, never an empty or partial file.
TEST(WriteFileAtomic, KilledWriterLeavesOldOrNewDocument) {
  TempDir dir;
  const std::string path = dir / "config.json";
  const std::string docA(256 * 1024, 'a');
  const std::string docB = std::string(128 * 1024, 'b') + "\n";
  ASSERT_TRUE(WriteFileAtomic(path, docA, 0600).has_value());

  std::mt19937 rng(12345);
  std::uniform_int_distribution<int> delayMicros(0, 20000);
  for (int round = 0; round < 25; ++round) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      for (int i = 0;; ++i) {
        if (!WriteFileAtomic(path, i % 2 ? docA : docB, 0600)) ::_exit(3);
      }
    }
    std::this_thread::sleep_for(std::chrono::microseconds(delayMicros(rng)));
    ::kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the writer failed instead of being killed";

    const std::string now = ReadFile(path);
    ASSERT_TRUE(now == docA || now == docB) << "round " << round << ": " << now.size() << " bytes";
  }
}

}  // namespace
}  // namespace monitoring::sdk::configuration
