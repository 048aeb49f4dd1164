#include "sdk/configuration/atomic_file.hpp"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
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

// Another writer that takes no lock replaces the file at some moment during
// a guarded write. Whatever the moment (seen by the first look, or landing
// right after it, just before the swap), its file stays and the guarded
// write answers false. Read by content: the writer's content is "host".
TEST(WriteFileAtomicIf, AChangeByAnotherWriterIsNeverLost) {
  struct Case {
    const char* name;
    bool hostWritesBeforeTheFirstLook;
    bool hostWritesAfterTheFirstLook;
    // After the swap, while the save judges the file it displaced: the host
    // writes once more, in place (into the file that stands at the path,
    // which is the save's own by then) or by replacing it.
    enum { None, InPlace, Replacing } hostWritesInTheSwapWindow;
    bool wantReplaced;
    const char* wantContent;
  };
  const Case cases[] = {
      {"no other writer", false, false, Case::None, true, "ours"},
      {"a change seen by the first look", true, false, Case::None, false, "host"},
      {"a change just after the first look", false, true, Case::None, false, "host"},
      {"then a write in place in the swap window", false, true, Case::InPlace, false, "host again"},
      {"then a replacing write in the swap window", false, true, Case::Replacing, false, "host again"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string path = dir / "config.json";
    WriteFile(path, "read");
    if (c.hostWritesBeforeTheFirstLook) {
      ASSERT_TRUE(WriteFileAtomic(path, "host", 0600).has_value());
    }
    int looks = 0;
    auto stillCurrent = [&](const std::string& at) -> Result<bool> {
      const bool current = ReadFile(at) == "read";
      ++looks;
      if (looks == 1 && c.hostWritesAfterTheFirstLook) {
        if (auto s = WriteFileAtomic(path, "host", 0600); !s) return std::unexpected(s.error());
      }
      if (looks == 2 && c.hostWritesInTheSwapWindow == Case::InPlace) {
        EXPECT_EQ(ReadFile(path), "ours") << "the swap put the save's file in place";
        std::ofstream(path, std::ios::trunc | std::ios::binary) << "host again";
      }
      if (looks == 2 && c.hostWritesInTheSwapWindow == Case::Replacing) {
        if (auto s = WriteFileAtomic(path, "host again", 0600); !s) return std::unexpected(s.error());
      }
      return current;
    };
    auto replaced = WriteFileAtomicIf(path, "ours", 0600, stillCurrent);
    ASSERT_TRUE(replaced.has_value()) << replaced.error().message;
    EXPECT_EQ(*replaced, c.wantReplaced);
    EXPECT_EQ(ReadFile(path), c.wantContent);
    EXPECT_EQ(EntriesIn(dir.path()), 1u) << "a temporary or displaced file is left";
  }
}

// A save killed at one of its checks (as kill -9 would: no destructor, no
// cleanup), then the next start looks at what was left. Only a newer file
// of another writer that the swap had moved under the temporary name goes
// back; the save's own bytes and older files stay where they are.
TEST(RestoreSwappedOutFile, PutsBackOnlyAnotherWritersNewerFile) {
  struct Case {
    const char* name;
    int killedAtLook;  // 1: before the swap; 2: right after it
    bool hostWrites;   // the host replaces the file just after the first look
    bool hostFileOld;  // the file the host wrote is dated back an hour
    bool whole;        // what `whole` answers
    bool wantRestored;
    const char* wantContent;
  };
  const Case cases[] = {
      {"killed in the swap window with the host's file swapped out", 2, true, false, true, true, "host"},
      {"killed before the swap: its own bytes", 1, false, false, true, false, "read"},
      {"killed after the swap of the file it read", 2, false, false, true, false, "ours"},
      {"the swapped-out file is older than what stands", 2, true, true, true, false, "ours"},
      {"the swapped-out file is not a whole document", 2, true, false, false, false, "ours"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string path = dir / "config.json";
    WriteFile(path, "read");
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      int looks = 0;
      auto stillCurrent = [&](const std::string& at) -> Result<bool> {
        const bool current = ReadFile(at) == "read";
        if (++looks == c.killedAtLook) ::_exit(0);
        if (c.hostWrites) {
          if (!WriteFileAtomic(path, "host", 0600)) ::_exit(3);
          if (c.hostFileOld) {
            const auto when = std::filesystem::file_time_type::clock::now() - std::chrono::hours(1);
            std::filesystem::last_write_time(path, when);
          }
        }
        return current;
      };
      (void)WriteFileAtomicIf(path, "ours", 0600, stillCurrent);
      ::_exit(4);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the save was not stopped where the case says";
    ASSERT_TRUE(HasTemporaryFiles(path));

    auto restored = RestoreSwappedOutFile(path, [&](std::string_view) { return c.whole; });
    ASSERT_TRUE(restored.has_value()) << restored.error().message;
    EXPECT_EQ(*restored, c.wantRestored);
    EXPECT_EQ(ReadFile(path), c.wantContent);
    EXPECT_EQ(EntriesIn(dir.path()), c.wantRestored ? 1u : 2u);
  }
}

TEST(WriteFileAtomicIf, AMissingFileIsCreatedOnlyWhileNobodyElseCreatedIt) {
  TempDir dir;
  const std::string path = dir / "config.json";
  auto stillMissing = [&](const std::string& at) -> Result<bool> {
    const bool missing = !std::filesystem::exists(at);
    WriteFile(path, "host");  // created by another writer right after the look
    return missing;
  };
  auto replaced = WriteFileAtomicIf(path, "ours", 0600, stillMissing);
  ASSERT_TRUE(replaced.has_value()) << replaced.error().message;
  EXPECT_FALSE(*replaced);
  EXPECT_EQ(ReadFile(path), "host");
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

void SetAge(const std::string& path, std::chrono::seconds age) {
  const auto when = std::filesystem::file_time_type::clock::now() - age;
  std::filesystem::last_write_time(path, when);
}

// Interrupted saves leave temporary files with tokens in them; the next save
// clears its own old ones and nothing else.
TEST(WriteFileAtomic, RemovesOnlyItsOwnOldLeftovers) {
  TempDir dir;
  struct Case {
    const char* name;
    std::string file;
    std::chrono::seconds age;
    bool removed;
  };
  const Case cases[] = {
      {"own leftover older than a minute", ".config.json.tmp-Ab12Zz", std::chrono::seconds(120), true},
      {"own leftover of a save that may still run", ".config.json.tmp-Qw34er", std::chrono::seconds(5), false},
      {"leftover of another file", ".other.json.tmp-Ab12Zz", std::chrono::seconds(120), false},
      {"a longer name", ".config.json.tmp-Ab12Zz.bak", std::chrono::seconds(120), false},
      {"a shorter name", ".config.json.tmp-Ab12", std::chrono::seconds(120), false},
      {"not from mkstemp", ".config.json.tmp-Ab-2Zz", std::chrono::seconds(120), false},
  };
  for (const auto& c : cases) {
    WriteFile(dir / c.file, "{\"IAMRefreshToken\": \"secret\"}");
    SetAge(dir / c.file, c.age);
  }
  std::filesystem::create_directory(dir / ".config.json.tmp-Dir123");
  SetAge(dir / ".config.json.tmp-Dir123", std::chrono::seconds(120));

  ASSERT_TRUE(WriteFileAtomic(dir / "config.json", "{}", 0600).has_value());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(std::filesystem::exists(dir / c.file), !c.removed);
  }
  EXPECT_TRUE(std::filesystem::is_directory(dir / ".config.json.tmp-Dir123")) << "only regular files go";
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
