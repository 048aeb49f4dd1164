// The host's trace setting: where the trace goes, and what a file that
// cannot be opened does.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "i18n/catalogue.hpp"
#include "i18n/i18n.hpp"
#include "plugin/trace_setting.hpp"

namespace monitoring::plugin {
namespace {

namespace fs = std::filesystem;

// Each test gets a directory named after the process id, and TearDown removes it with everything
// the test created inside it.
class TraceSettingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() / ("monitoring-trace-" + std::to_string(::getpid()));
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }

  // An entry of the trace, when there is one.
  static void WriteSomething(const std::shared_ptr<core::HTTPTrace>& trace, const std::string& text) {
    if (trace) trace->Note(text);
  }

  // Reads the whole file into one string for the content checks.
  static std::string Read(const fs::path& path) {
    std::ifstream in(path);
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
  }

  fs::path dir;
  // err is the stream handed to OpenTrace. It receives the error reports and, for the setting
  // "true", the trace entries too.
  std::ostringstream err;
};

// The setting is matched without regard to letter case. "true" and "TRUE" give a trace that writes
// to err; "false", "False" and "" give nullptr, and nothing is written.
TEST_F(TraceSettingTest, TrueTracesToStandardErrorFalseOrEmptyNowhere) {
  struct Case {
    const char* setting;
    bool traced;
  } cases[] = {{"true", true}, {"TRUE", true}, {"false", false}, {"False", false}, {"", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.setting);
    // err is cleared for each case, so text from one case cannot satisfy the next case's check.
    err.str("");
    auto trace = OpenTrace(c.setting, err);
    EXPECT_EQ(trace != nullptr, c.traced);
    WriteSomething(trace, "exchange");
    EXPECT_EQ(err.str().find("exchange") != std::string::npos, c.traced) << err.str();
    if (trace) trace->Stop();
    // An ended trace writes nothing more, even if a transport still holds it.
    WriteSomething(trace, "after the end");
    EXPECT_EQ(err.str().find("after the end"), std::string::npos) << err.str();
  }
}

// Under umask 022 a file created with mode 0666 would end up 0644, so the 0600 result shows that
// OpenTrace sets the mode itself. The second open appends, so "first run" survives and comes
// before "second run".
TEST_F(TraceSettingTest, APathIsCreatedPrivateAndAppendedTo) {
  const fs::path file = dir / "trace.log";
  ::umask(022);
  auto first = OpenTrace(file.string(), err);
  ASSERT_NE(first, nullptr);
  WriteSomething(first, "first run");
  first->Stop();
  auto second = OpenTrace(file.string(), err);
  ASSERT_NE(second, nullptr);
  WriteSomething(second, "second run");
  second->Stop();

  EXPECT_EQ(err.str(), "");
  struct stat info {};
  ASSERT_EQ(::stat(file.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  const std::string written = Read(file);
  EXPECT_NE(written.find("first run"), std::string::npos) << written;
  EXPECT_NE(written.find("second run"), std::string::npos) << written;
  EXPECT_LT(written.find("first run"), written.find("second run"));
}

// The report reads "An error occurred when creating log file '<path>':", then "open <path>:
// <reason>", then a blank line. nullptr tells the caller to go on without a trace.
TEST_F(TraceSettingTest, AFileThatCannotBeOpenedIsReportedAndTheRunGoesOnWithoutTrace) {
  struct Case {
    const char* name;
    fs::path path;
    std::string reason;
  } cases[] = {
      {"missing directory", dir / "missing" / "trace.log", "No such file or directory"},
      {"a directory", dir, "Is a directory"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    err.str("");
    EXPECT_EQ(OpenTrace(c.path.string(), err), nullptr);
    EXPECT_EQ(err.str(), "An error occurred when creating log file '" + c.path.string() + "':\nopen " +
                             c.path.string() + ": " + c.reason + "\n\n");
  }
}

// Each refusal returns nullptr and leaves existing files alone. The link's target still reads
// "kept\n", so the link was not followed.
TEST_F(TraceSettingTest, OnlyARegularFileOfTheUsersOwnIsWrittenTo) {
  const fs::path target = dir / "target.log";
  std::ofstream(target) << "kept\n";
  const fs::path link = dir / "link.log";
  fs::create_symlink(target, link);
  const fs::path fifo = dir / "fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const fs::path foreign = dir / "foreign.log";
  std::ofstream(foreign) << "kept\n";
  const bool asRoot = ::geteuid() == 0;
  // Only root can hand a file to another owner, so the foreign-owner case runs only as root, with
  // uid and gid 65534.
  if (asRoot) {
    ASSERT_EQ(::chown(foreign.c_str(), 65534, 65534), 0);
  }
  struct Case {
    const char* name;
    fs::path path;
    std::string reason;
    bool withReader = false;
  } cases[] = {
      {"a symbolic link is not followed", link, "is a symbolic link; the trace is written only to a regular file"},
      {"a FIFO without a reader does not block", fifo, "not a regular file; the trace is written only to a regular file"},
      {"a FIFO with a reader is refused", fifo, "not a regular file; the trace is written only to a regular file", true},
      {"a device is refused", "/dev/null", "not a regular file; the trace is written only to a regular file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    err.str("");
    // A reader that holds the FIFO open, as a hostile one would.
    const int reader = c.withReader ? ::open(c.path.c_str(), O_RDONLY | O_NONBLOCK) : -1;
    const auto trace = OpenTrace(c.path.string(), err);
    if (reader >= 0) ::close(reader);
    EXPECT_EQ(trace, nullptr);
    EXPECT_EQ(err.str(), "An error occurred when creating log file '" + c.path.string() + "':\nopen " +
                             c.path.string() + ": " + c.reason + "\n\n");
  }
  EXPECT_EQ(Read(target), "kept\n");
  if (asRoot) {
    err.str("");
    EXPECT_EQ(OpenTrace(foreign.string(), err), nullptr);
    EXPECT_EQ(err.str(), "An error occurred when creating log file '" + foreign.string() + "':\nopen " +
                             foreign.string() +
                             ": the file belongs to another user; the trace is written only to a file of your own\n\n");
    EXPECT_EQ(Read(foreign), "kept\n");
  }
}

// Only the reason is translated; the "open <path>:" frame stays as it is, and the French text puts
// a no-break space before the semicolon. English is set back right after the call. The missing
// target.log shows the link was not followed.
TEST_F(TraceSettingTest, TheReasonOfARefusalIsInTheUsersLanguage) {
  const fs::path link = dir / "link.log";
  fs::create_symlink(dir / "target.log", link);
  auto french = i18n::InitWithLocale("fr_FR");
  ASSERT_TRUE(french.has_value());
  i18n::SetT(*french);
  const auto trace = OpenTrace(link.string(), err);
  i18n::SetT(*i18n::InitWithLocale("en_US"));
  EXPECT_EQ(trace, nullptr);
  EXPECT_NE(err.str().find("open " + link.string() +
                           ": est un lien symbolique\u00a0; le fichier journal doit être un fichier ordinaire\n"),
            std::string::npos)
      << err.str();
  EXPECT_FALSE(fs::exists(dir / "target.log"));
}

// The path holds ESC and BEL bytes. The report shows each one as a \x escape, both in the quoted
// path and after "open".
TEST_F(TraceSettingTest, APathThatCannotBeUsedIsQuotedVisible) {
  const std::string path = (dir / "missing\x1b]0;PWNED\x07" / "trace.log").string();
  const std::string shown = (dir / "missing\\x1b]0;PWNED\\x07" / "trace.log").string();
  EXPECT_EQ(OpenTrace(path, err), nullptr);
  EXPECT_EQ(err.str(), "An error occurred when creating log file '" + shown + "':\nopen " + shown +
                           ": No such file or directory\n\n");
}

}  // namespace
}  // namespace monitoring::plugin
