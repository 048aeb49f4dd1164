// The host file belongs to the host as much as to this program: the host may
// log out, log in or change targets while a command runs, and the user may
// put anything at its path. These tests hold the plugin to writing only what
// it changed, onto the session it changed, and to refusing hostile files.

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <chrono>
#include <functional>
#include <thread>

#include "sdk/configuration/config_file.hpp"
#include "sdk/configuration/qv_config_data.hpp"
#include "sdk/configuration/test_support.hpp"
#include "sdk/repository/read_writer.hpp"
#include "sdk_surface/repository/full_read_writer.hpp"
#include "sdk/session/token_support.hpp"

namespace monitoring::sdk::configuration {
namespace {

using testing::ReadFile;
using testing::TempDir;
using session::testing::TokenWithPayload;
using testing::WriteFile;

// Builds a token whose payload carries an IAM ID, a bss account and a serial number; tokens of one
// login differ only in the serial, which lets a case tell a renewal by another run from an
// unchanged file.
std::string Token(const std::string& iamID, const std::string& account, int serial) {
  return TokenWithPayload(R"({"iam_id":")" + iamID + R"(","account":{"bss":")" + account + R"("},"n":)" +
                          std::to_string(serial) + "}");
}

// Besides the session fields, the host file holds three numbers no double can carry as written:
// one beyond 64 bits, 2^53 + 1 and a fraction with a trailing zero; saves must keep them as their
// exact text.
std::string HostFile(const std::string& token, const std::string& refresh, const std::string& region) {
  return R"({
  "Region": ")" + region + R"(",
  "IAMToken": ")" + token + R"(",
  "IAMRefreshToken": ")" + refresh + R"(",
  "Account": {"GUID": "acc-1", "Name": "", "Owner": ""},
  "UnknownBig": 123456789012345678901234567890,
  "UnknownOver53": 9007199254740993,
  "UnknownFraction": 1.50
})";
}

// Counts the saves that reach the disk.
class CountingDiskPersistor : public DiskPersistor {
 public:
  using DiskPersistor::DiskPersistor;
  std::atomic<int> saves{0};

 protected:
  // A replace is counted only when it succeeds and reports true; a failed replace, or one that
  // reports false, is passed on uncounted.
  Result<bool> Replace(const DataInterface& data, const FileSnapshot* expected) override {
    auto replaced = DiskPersistor::Replace(data, expected);
    if (replaced && *replaced) ++saves;
    return replaced;
  }
};

class SessionStoreTest : public ::testing::Test {
 protected:
  // Each call makes a new counting persistor for the host file, so saves restarts at 0, and keeps
  // it in host for the test to inspect; the Cloud Foundry file gets a plain persistor.
  std::unique_ptr<FullReadWriter> Open() {
    auto persistor = std::make_shared<CountingDiskPersistor>(path);
    host = persistor;
    return NewFullCoreConfigFromPersistor(std::make_shared<DiskPersistor>(dir / ".cf/config.json"), persistor,
                                      [this](const Error& e) { errors.push_back(e.message); });
  }
  TempDir dir;
  std::string path = dir / "config.json";
  std::shared_ptr<CountingDiskPersistor> host;
  std::vector<std::string> errors;
};

// Each case opens the repository on a logged-in file, lets the host change the file, then stores a
// renewal made with refresh-1; the outcome follows the file as it stands at the save, not as it
// was loaded.
TEST_F(SessionStoreTest, RenewalIsJudgedAgainstTheFileAsItIsAtTheSave) {
  const std::string oldToken = Token("IBMid-1", "acc-1", 1);
  const std::string newToken = Token("IBMid-1", "acc-1", 2);
  struct Case {
    const char* name;
    std::optional<std::string> meanwhile;  // what the host wrote during the renewal; nullopt: removed the file
    session::RenewedSession want;
    std::string wantRegion;  // in the file afterwards
  };
  // The same login with the same tokens, even under another region, takes the renewal; a newer
  // token of the same IAM ID and account means another run renewed first; an empty token, a
  // missing file, or a token of another account or IAM ID counts as logged out.
  const Case cases[] = {
      {"nothing happened", HostFile(oldToken, "refresh-1", "us-south"), session::RenewedSession::Stored, "us-south"},
      {"target changed", HostFile(oldToken, "refresh-1", "eu-de"), session::RenewedSession::Stored, "eu-de"},
      {"logged out", HostFile("", "", "us-south"), session::RenewedSession::LoggedOut, "us-south"},
      {"file removed", std::nullopt, session::RenewedSession::LoggedOut, ""},
      {"another run renewed first", HostFile(Token("IBMid-1", "acc-1", 3), "refresh-3", "us-south"),
       session::RenewedSession::UsedForThisRun, "us-south"},
      {"logged in again to another account", HostFile(Token("IBMid-1", "acc-2", 4), "refresh-4", "us-south"),
       session::RenewedSession::LoggedOut, "us-south"},
      {"logged in again as someone else", HostFile(Token("IBMid-2", "acc-1", 5), "refresh-5", "us-south"),
       session::RenewedSession::LoggedOut, "us-south"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    errors.clear();
    WriteFile(path, HostFile(oldToken, "refresh-1", "us-south"));
    auto repo = Open();
    ASSERT_EQ(repo->IAMRefreshToken(), "refresh-1");  // loaded before the renewal

    // The host's write falls after the load and before the store, inside the window in which the
    // renewal happened.
    if (c.meanwhile) WriteFile(path, *c.meanwhile);
    else std::filesystem::remove(path);
    const std::string before = c.meanwhile ? *c.meanwhile : "";

    EXPECT_EQ(repo->StoreRenewedIAMTokens("refresh-1", newToken, "refresh-2").outcome, c.want);
    EXPECT_TRUE(errors.empty()) << errors.front();
    if (c.want == session::RenewedSession::Stored) {
      EXPECT_EQ(host->saves.load(), 1) << "both tokens in one save";
      // A fresh repository with no error callback reads back what actually reached the disk.
      auto stored = NewFullCoreConfigFromPath(dir / ".cf/config.json", path, nullptr);
      EXPECT_EQ(stored->IAMToken(), newToken);
      EXPECT_EQ(stored->IAMRefreshToken(), "refresh-2");
      EXPECT_EQ(stored->CurrentRegion().Name, c.wantRegion) << "the host's change stands";
      const std::string text = ReadFile(path);
      // Each unknown number must come back as its own text: through a double, 9007199254740993
      // would become 9007199254740992 and 1.50 would become 1.5.
      EXPECT_NE(text.find("\"UnknownBig\": 123456789012345678901234567890,"), std::string::npos) << text;
      EXPECT_NE(text.find("\"UnknownOver53\": 9007199254740993"), std::string::npos) << text;
      EXPECT_NE(text.find("\"UnknownFraction\": 1.50,"), std::string::npos) << text;
    } else {
      EXPECT_EQ(host->saves.load(), 0);
      // A refused renewal writes nothing: a removed file stays removed and a present one keeps the
      // host's bytes.
      EXPECT_EQ(std::filesystem::exists(path), c.meanwhile.has_value());
      if (c.meanwhile) {
        EXPECT_EQ(ReadFile(path), before) << "the file is left exactly as the host wrote it";
      }
    }
    // Except after a logout, this run goes on with the new token, even when the file holds another
    // run's newer one.
    if (c.want != session::RenewedSession::LoggedOut) {
      EXPECT_EQ(repo->IAMToken(), newToken) << "this run uses the new token";
    }
  }
}

// Each setter writes at once, merging its one field onto the file as it is now, while the
// repository's in-memory values stay those it loaded.
TEST_F(SessionStoreTest, EveryWriteLandsOnTopOfTheFileAsItIsNow) {
  WriteFile(path, HostFile("bearer a", "refresh-1", "us-south"));
  auto repo = Open();
  ASSERT_EQ(repo->CurrentRegion().Name, "us-south");
  // The host retargets after the load; both writes below must keep eu-de.
  WriteFile(path, HostFile("bearer a", "refresh-1", "eu-de"));

  repo->SetIAMToken("bearer b");
  EXPECT_NE(ReadFile(path).find("\"Region\": \"eu-de\""), std::string::npos) << "a token write keeps the host's change";
  repo->SetLocale("de_DE");
  const std::string text = ReadFile(path);
  EXPECT_NE(text.find("\"Region\": \"eu-de\""), std::string::npos) << "so does a typed write";
  EXPECT_NE(text.find("\"IAMToken\": \"bearer b\""), std::string::npos);
  EXPECT_NE(text.find("\"Locale\": \"de_DE\""), std::string::npos);
  EXPECT_EQ(repo->CurrentRegion().Name, "us-south") << "the run keeps the view it started with";
  EXPECT_TRUE(errors.empty());
}

TEST_F(SessionStoreTest, ALockedFileIsWaitedForOnlyBriefly) {
  WriteFile(path, HostFile("bearer a", "refresh-1", "us-south"));
  auto repo = Open();
  ASSERT_EQ(repo->IAMRefreshToken(), "refresh-1");
  // Another process holds the writer lock and never lets go.
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  // A child process takes an exclusive flock on the path plus .lock and then sleeps until killed;
  // one byte through the pipe tells the parent the lock is held, so the store starts only while it
  // is taken.
  const pid_t holder = ::fork();
  ASSERT_GE(holder, 0);
  if (holder == 0) {
    const int fd = ::open((path + ".lock").c_str(), O_RDWR | O_CREAT, 0600);
    if (fd < 0 || ::flock(fd, LOCK_EX) != 0) ::_exit(1);
    (void)!::write(ready[1], "x", 1);
    ::pause();
    ::_exit(0);
  }
  char byte = 0;
  ASSERT_EQ(::read(ready[0], &byte, 1), 1);
  // The store must still return, and save, while the lock stays held.
  EXPECT_EQ(repo->StoreRenewedIAMTokens("refresh-1", "bearer b", "refresh-2").outcome, session::RenewedSession::Stored);
  ::kill(holder, SIGKILL);
  ::waitpid(holder, nullptr, 0);
  ::close(ready[0]);
  ::close(ready[1]);
  EXPECT_NE(ReadFile(path).find("\"IAMRefreshToken\": \"refresh-2\""), std::string::npos);
}

// The host writes its file without the plugin's lock: it can replace the
// file after a save read it and before the save's rename. Such a persistor
// writes what the host would, every time a save is about to replace the file
// (the first `times` saves), so the check just before the rename sees it.
class HostWritingAlongside : public DiskPersistor {
 public:
  // path_ is kept so the override can write the host's version to the same file the base class
  // replaces.
  HostWritingAlongside(std::string path, std::vector<std::string> hostWrites)
      : DiskPersistor(path), path_(std::move(path)), hostWrites_(std::move(hostWrites)) {}
  // Counts every call to Replace, whether or not it wrote a host version first.
  int attempts = 0;

 protected:
  Result<bool> Replace(const DataInterface& data, const FileSnapshot* expected) override {
    // Only a replace made against a snapshot (expected not null) gets a host write, taken from
    // hostWrites_ at the index given by attempts, the count of earlier calls; once that index
    // passes the list, the save meets no host write.
    if (expected != nullptr && attempts < static_cast<int>(hostWrites_.size())) {
      WriteFile(path_, hostWrites_[static_cast<std::size_t>(attempts)]);
    }
    ++attempts;
    return DiskPersistor::Replace(data, expected);
  }

 private:
  std::string path_;
  std::vector<std::string> hostWrites_;
};

TEST_F(SessionStoreTest, AHostWriteBetweenTheReadAndTheRenameIsNeverUndone) {
  const std::string oldToken = Token("IBMid-1", "acc-1", 1);
  const std::string newToken = Token("IBMid-1", "acc-1", 2);
  const std::string start = HostFile(oldToken, "refresh-1", "us-south");
  const std::string retargeted = HostFile(oldToken, "refresh-1", "eu-de");
  const std::string loggedOut = HostFile("", "", "us-south");
  struct Case {
    const char* name;
    std::vector<std::string> hostWrites;  // one per save attempt
    session::RenewedSession want;
    std::string wantToken;   // IAMToken in the file afterwards
    std::string wantRegion;  // Region in the file afterwards
    int wantAttempts;
  };
  // A host that never stops: a new target at every attempt.
  std::vector<std::string> restless;
  // Regions eu-1 up to eu-kUpdateRounds, one per attempt, so the file ends on the last one and the
  // store runs out of attempts.
  for (int i = 1; i <= kUpdateRounds; ++i) restless.push_back(HostFile(oldToken, "refresh-1", "eu-" + std::to_string(i)));
  // A retarget makes the first attempt fail its check and a second one store over eu-de; a logout
  // ends the store at once without writing; a logout seen on the retry wins too; a host that
  // changes at every attempt leaves the old token in the file after kUpdateRounds attempts.
  const Case cases[] = {
      {"retarget", {retargeted}, session::RenewedSession::Stored, newToken, "eu-de", 2},
      {"logout", {loggedOut}, session::RenewedSession::LoggedOut, "", "us-south", 1},
      {"retarget, then logout", {retargeted, loggedOut}, session::RenewedSession::LoggedOut, "", "us-south", 2},
      {"keeps changing, same login", restless, session::RenewedSession::NotSaved, oldToken,
       "eu-" + std::to_string(kUpdateRounds), kUpdateRounds},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    errors.clear();
    WriteFile(path, start);
    auto persistor = std::make_shared<HostWritingAlongside>(path, c.hostWrites);
    auto repo = NewFullCoreConfigFromPersistor(std::make_shared<DiskPersistor>(dir / ".cf/config.json"), persistor,
                                           [this](const Error& e) { errors.push_back(e.message); });
    ASSERT_EQ(repo->IAMRefreshToken(), "refresh-1");

    const session::StoredRenewal stored = repo->StoreRenewedIAMTokens("refresh-1", newToken, "refresh-2");
    EXPECT_EQ(stored.outcome, c.want);
    EXPECT_EQ(persistor->attempts, c.wantAttempts);
    EXPECT_TRUE(errors.empty()) << errors.front();
    // Reading the file back shows whose write survived, the host's or the store's.
    auto after = NewFullCoreConfigFromPath(dir / ".cf/config.json", path, nullptr);
    EXPECT_EQ(after->IAMToken(), c.wantToken);
    EXPECT_EQ(after->CurrentRegion().Name, c.wantRegion);
    if (c.want == session::RenewedSession::NotSaved) {
      EXPECT_NE(stored.notSavedReason.find("kept changing while it was saved"), std::string::npos)
          << stored.notSavedReason;
      EXPECT_EQ(repo->IAMToken(), newToken) << "this run goes on with the new token";
    }
    // No temporary file of any attempt may remain in the directory, whatever the outcome.
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
      EXPECT_FALSE(entry.path().filename().string().starts_with(".config.json.tmp-")) << "a temporary file is left";
    }
  }
}

TEST_F(SessionStoreTest, ATypedWriteIsRedoneOntoTheHostsChange) {
  WriteFile(path, HostFile("bearer a", "refresh-1", "us-south"));
  // The host logs out and retargets just before the first replace of the typed write; the write is
  // applied again onto that version, so both eu-de and the empty token stay in the file.
  auto persistor = std::make_shared<HostWritingAlongside>(
      path, std::vector<std::string>{HostFile("", "", "eu-de")});
  auto repo = NewFullCoreConfigFromPersistor(std::make_shared<DiskPersistor>(dir / ".cf/config.json"), persistor,
                                         [this](const Error& e) { errors.push_back(e.message); });
  ASSERT_EQ(repo->CurrentRegion().Name, "us-south");
  repo->SetLoginAt(Time{});
  const std::string text = ReadFile(path);
  EXPECT_NE(text.find("\"Region\": \"eu-de\""), std::string::npos) << text;
  EXPECT_NE(text.find("\"IAMToken\": \"\""), std::string::npos) << "the logout stands: " << text;
  EXPECT_TRUE(errors.empty());
}

// The host writes its file in place: truncate, then write. A reader that
// comes in between finds it empty; it waits a moment and reads once more.
TEST_F(SessionStoreTest, AnEmptyHostFileIsReadOnceMoreAfterAShortWait) {
  // The file starts empty, as in the middle of the host's truncate-then-write; the thread fills it
  // 10 ms later, and Open must end up reading eu-de.
  WriteFile(path, "");
  std::thread host([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    WriteFile(path, HostFile("bearer a", "refresh-1", "eu-de"));
  });
  auto repo = Open();
  EXPECT_EQ(repo->CurrentRegion().Name, "eu-de");
  host.join();
  EXPECT_TRUE(errors.empty()) << errors.front();
}

// What a user may have at the path of the host file. Each is refused before
// it is read (or parsed) in full, with a message that names the file and
// quotes none of it, and is left exactly as it was.
TEST_F(SessionStoreTest, HostileHostFilesAreRefusedAndKept) {
  // A token-like string that no reported message may contain.
  const std::string secret = "SECRETrefreshTOKEN0123456789abcdefghijklmnopqrstuvwxyz";
  struct Case {
    const char* name;
    std::function<void(const std::string&)> make;
    std::string wantError;  // a part of the reported message
  };
  // A FIFO or /dev/zero would block or never end if read whole; the size and nesting cases exceed
  // the 16 MiB and 512-level limits; the truncated file must give a position but not the secret it
  // cuts off.
  const Case cases[] = {
      {"FIFO", [](const std::string& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }, "config.json: not a regular file"},
      {"link to /dev/zero", [](const std::string& p) { std::filesystem::create_symlink("/dev/zero", p); },
       "config.json: not a regular file"},
      {"17 MiB", [](const std::string& p) { WriteFile(p, "{\"a\": \"" + std::string(17u << 20, 'x') + "\"}"); },
       "config.json: larger than 16 MiB"},
      {"100,000 levels of nesting",
       [](const std::string& p) { WriteFile(p, "{\"a\": " + std::string(100000, '[') + std::string(100000, ']') + "}"); },
       "config.json: nesting deeper than 512 levels"},
      {"truncated inside a token",
       [&](const std::string& p) { WriteFile(p, "{\n  \"IAMRefreshToken\": \"" + secret); },
       "config.json: parse error at line 2, column"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh directory per case, so each case's special file is the only thing at the path.
    TempDir local;
    const std::string file = local / "config.json";
    c.make(file);
    // Only a regular file has contents to compare; a FIFO or a link to a device is judged by the
    // messages alone.
    const std::string before = std::filesystem::is_regular_file(file) ? ReadFile(file) : "";
    std::vector<std::string> seen;
    auto repo = NewFullCoreConfigFromPath(local / ".cf/config.json", file, [&](const Error& e) { seen.push_back(e.message); });

    EXPECT_FALSE(repo->IsLoggedIn());
    // A write after a refused read must leave the file alone as well.
    repo->SetIAMToken("bearer x");
    ASSERT_FALSE(seen.empty());
    // The first message names the full path of the file.
    EXPECT_NE(seen[0].find(file), std::string::npos) << seen[0];
    EXPECT_NE(seen[0].find(c.wantError), std::string::npos) << seen[0];
    for (const auto& message : seen) EXPECT_EQ(message.find("SECRET"), std::string::npos) << message;
    if (std::filesystem::is_regular_file(file)) {
      EXPECT_EQ(ReadFile(file), before);
    }
  }
}

TEST_F(SessionStoreTest, HTTPTimeoutBeyondAnIntIsClampedNotWrapped) {
  struct Case {
    const char* value;
    int want;
  };
  // 4294967299 and -4294967299 lie beyond int at both ends and clamp to its largest and smallest
  // values; 30 and 0 pass through unchanged.
  const Case cases[] = {{"30", 30}, {"4294967299", 2147483647}, {"-4294967299", -2147483648}, {"0", 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    WriteFile(path, std::string(R"({"HTTPTimeout": )") + c.value + "}");
    EXPECT_EQ(Open()->HTTPTimeout(), c.want);
  }
}

}  // namespace
}  // namespace monitoring::sdk::configuration
