#include "os/files.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

namespace monitoring::os {
namespace {

// A fresh folder per test, removed afterwards.
class FilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    dir_ = std::filesystem::temp_directory_path() / (std::string("monitoring-os-") + info->name());
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  // Names are UTF-8, as the OS layer takes them.
  std::filesystem::path At(const std::string& name) const {
    return dir_ / std::filesystem::path(std::u8string(name.begin(), name.end()));
  }
  std::string Path(const std::string& name) const {
    const std::u8string text = At(name).generic_u8string();
    return std::string(text.begin(), text.end());
  }
  void Write(const std::string& name, const std::string& bytes) const {
    std::ofstream(At(name), std::ios::binary) << bytes;
  }
  std::string Read(const std::string& name) const {
    std::ifstream in(At(name), std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
  }

  std::filesystem::path dir_;
};

TEST_F(FilesTest, ReadsWhatWasWrittenAndTellsTheFileApart) {
  Write("a", "first");
  Write("b", "second!");
  auto a = OpenForReading(Path("a"));
  ASSERT_TRUE(a.has_value());
  char buffer[64];
  auto n = a->Read(buffer, sizeof buffer);
  ASSERT_TRUE(n.has_value());
  EXPECT_EQ(std::string(buffer, *n), "first");
  EXPECT_EQ(*a->Read(buffer, sizeof buffer), 0u);  // the end
  auto infoA = a->Info();
  auto infoB = Status(Path("b"));
  ASSERT_TRUE(infoA && infoB);
  EXPECT_EQ(infoA->type, FileType::Regular);
  EXPECT_EQ(infoA->size, 5);
  EXPECT_EQ(infoB->size, 7);
  EXPECT_TRUE(infoA->device != infoB->device || infoA->inode != infoB->inode);
  EXPECT_EQ(Status(Path(".")).value().type, FileType::Directory);
}

// A text written, partly overwritten from an offset inside it and read back
// from the start: the shape of a text that is cut back and continued.
TEST_F(FilesTest, ANamelessFileIsWrittenFromAnyOffsetAndReadBack) {
  auto file = CreateNamelessTemporary();
  ASSERT_TRUE(file.has_value()) << file.error();
  ASSERT_TRUE(file->WriteAll("first part, withdrawn part"));
  ASSERT_TRUE(file->Seek(12));
  ASSERT_TRUE(file->WriteAll("second"));
  ASSERT_TRUE(file->Seek(0));
  char buffer[64];
  auto n = file->Read(buffer, sizeof buffer);
  ASSERT_TRUE(n.has_value());
  // What lies past the rewritten part is still there: the caller knows how
  // much of the file it means.
  EXPECT_EQ(std::string(buffer, *n), "first part, secondawn part");
  ASSERT_TRUE(file->Seek(6));
  n = file->Read(buffer, 4);
  ASSERT_TRUE(n.has_value());
  EXPECT_EQ(std::string(buffer, *n), "part");
}

// The same past the system's cache, in whole blocks from aligned memory,
// where the system and the file system have such files.
TEST_F(FilesTest, AnUncachedNamelessFileTakesWholeBlocks) {
  auto file = CreateNamelessTemporary(FileCache::Bypass);
  if (!file) GTEST_SKIP() << "no uncached file here: " << file.error();
  struct alignas(kUncachedBlock) Blocks {
    char bytes[3 * kUncachedBlock];
  };
  auto blocks = std::make_unique<Blocks>();
  std::fill_n(blocks->bytes, 2 * kUncachedBlock, 'a');
  ASSERT_TRUE(file->WriteAll(std::string_view(blocks->bytes, 2 * kUncachedBlock)));
  ASSERT_TRUE(file->Seek(kUncachedBlock));
  std::fill_n(blocks->bytes, kUncachedBlock, 'b');
  ASSERT_TRUE(file->WriteAll(std::string_view(blocks->bytes, kUncachedBlock)));
  ASSERT_TRUE(file->Seek(0));
  auto n = file->Read(blocks->bytes, 3 * kUncachedBlock);
  ASSERT_TRUE(n.has_value()) << n.error();
  ASSERT_EQ(*n, 2 * kUncachedBlock);
  EXPECT_EQ(std::string(blocks->bytes, *n), std::string(kUncachedBlock, 'a') + std::string(kUncachedBlock, 'b'));
}

TEST_F(FilesTest, MissingFilesFailWithENOENT) {
  EXPECT_EQ(OpenForReading(Path("nothing")).error(), ENOENT);
  EXPECT_EQ(Status(Path("nothing")).error(), ENOENT);
  EXPECT_EQ(Remove(Path("nothing")).error(), ENOENT);
}

TEST_F(FilesTest, TemporaryNamesKeepTheirSuffixAndNeverReplace) {
  std::string first = Path("save.tmp-XXXXXXdigest");
  std::string second = first;
  auto a = CreateTemporary(first, 6);
  auto b = CreateTemporary(second, 6);
  ASSERT_TRUE(a && b);
  EXPECT_NE(first, second);
  EXPECT_TRUE(first.ends_with("digest"));
  EXPECT_EQ(first.find("XXXXXX"), std::string::npos);
  ASSERT_TRUE(a->WriteAll("bytes"));
  ASSERT_TRUE(a->Sync());
  ASSERT_TRUE(a->Close());
  EXPECT_EQ(Status(first).value().size, 5);
}

TEST_F(FilesTest, RenameReplacesAndRenameNoReplaceRefuses) {
  Write("new", "new");
  Write("old", "old");
  Write("other", "other");
  ASSERT_TRUE(Rename(Path("new"), Path("old")));
  EXPECT_EQ(Read("old"), "new");
  EXPECT_EQ(Status(Path("new")).error(), ENOENT);
  auto refused = RenameNoReplace(Path("other"), Path("old"));
  if (!refused && refused.error() == ENOSYS) GTEST_SKIP() << "no rename that refuses to replace here";
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), EEXIST);
  EXPECT_EQ(Read("old"), "new");
  ASSERT_TRUE(RenameNoReplace(Path("other"), Path("fresh")));
  EXPECT_EQ(Read("fresh"), "other");
}

// Another holder of the target (an editor, a virus scanner, the host reading
// it) that did not open it for sharing its deletion makes a replace fail on
// Windows for as long as it holds it: the replace waits for it a little.
// (The C library's streams open files that way there.)
TEST_F(FilesTest, ReplaceWaitsForAHolderOfTheTarget) {
  Write("new", "new");
  Write("old", "old");
  std::ifstream holder(At("old"), std::ios::binary);
  ASSERT_TRUE(holder.is_open());
  std::thread release([&holder] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    holder.close();
  });
  const auto replaced = Rename(Path("new"), Path("old"));
  release.join();
  ASSERT_TRUE(replaced.has_value()) << replaced.error();
  EXPECT_EQ(Read("old"), "new");
}

TEST_F(FilesTest, ExchangeSwapsOrSaysItCannot) {
  Write("a", "A");
  Write("b", "B");
  auto swapped = Exchange(Path("a"), Path("b"));
  if (!swapped) {
    // Windows, macOS, some file systems: the callers fall back to a rename.
    EXPECT_TRUE(swapped.error() == ENOSYS || swapped.error() == EINVAL || swapped.error() == EOPNOTSUPP);
    EXPECT_EQ(Read("a"), "A");
    return;
  }
  EXPECT_EQ(Read("a"), "B");
  EXPECT_EQ(Read("b"), "A");
}

TEST_F(FilesTest, ALockIsHeldUntilItsFileCloses) {
  auto first = OpenLockFile(Path("config.json.lock"), 0600);
  auto second = OpenLockFile(Path("config.json.lock"), 0600);
  ASSERT_TRUE(first && second);
  EXPECT_TRUE(first->TryLock().value());
  EXPECT_FALSE(second->TryLock().value());
  *first = File();
  EXPECT_TRUE(second->TryLock().value());
}

TEST_F(FilesTest, AppendingKeepsWhatIsThereAndRefusesAFolder) {
  Write("trace", "one\n");
  {
    auto file = OpenForAppending(Path("trace"), 0600);
    ASSERT_TRUE(file.has_value());
    ASSERT_TRUE(file->WriteAll("two\n"));
  }
  EXPECT_EQ(Read("trace"), "one\ntwo\n");
  EXPECT_FALSE(OpenForAppending(Path("."), 0600).has_value());
}

TEST_F(FilesTest, FoldersAreMadeAndListed) {
  ASSERT_TRUE(MakeDirectory(Path("sub"), 0700));
  EXPECT_EQ(MakeDirectory(Path("sub"), 0700).error(), EEXIST);
  Write("sub/x", "");
  Write("sub/\xe7\x9b\xa3", "");  // a name beyond ASCII stays UTF-8
  auto names = DirectoryEntries(Path("sub"));
  ASSERT_TRUE(names.has_value());
  std::sort(names->begin(), names->end());
  EXPECT_EQ(*names, (std::vector<std::string>{"x", "\xe7\x9b\xa3"}));
}

}  // namespace
}  // namespace monitoring::os
