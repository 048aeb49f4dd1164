// The runtime's two kinds of start: the metadata answer and a command run.
#include "sdk/plugin/runtime.hpp"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "sdk/i18n/i18n.hpp"
#include "sdk/i18n/locale_choice.hpp"

namespace monitoring::sdk::plugin {
namespace {

namespace fs = std::filesystem;

// Records what the runtime hands it.
class RecordingPlugin : public Plugin {
 public:
  // Counts its calls. It returns a command whose & must be escaped and whose empty Flags list must
  // encode as [].
  PluginMetadata GetMetadata() override {
    ++metadataCalls;
    PluginMetadata metadata;
    metadata.Name = "recorder";
    metadata.Version = {1, 2, 3};
    metadata.SDKVersion = {9, 9, 9};  // the runtime must replace it
    Command command;
    command.Namespace = "recorder";
    command.Name = "a&b";
    command.Flags = std::vector<Flag>{};
    metadata.Commands = std::vector<Command>{command};
    return metadata;
  }
  void Run(PluginContext& context, const std::vector<std::string>& args) override {
    ranWith = args;
    locale = context.Locale();
    // Translated during the run, so it shows which catalogue the runtime bound for this run.
    failedText = i18n::T("FAILED");
    ++runCalls;
  }

  int metadataCalls = 0;
  int runCalls = 0;
  std::vector<std::string> ranWith;
  std::string locale;
  std::string failedText;
};

TEST(MetadataRequest, OnlyTheSingleExactKeyword) {
  // Only a single argument exactly equal to SendMetadata counts. A different case, extra
  // arguments, another position or a trailing space all make it a command run.
  const std::vector<std::pair<std::vector<std::string>, bool>> cases = {
      {{"SendMetadata"}, true},       {{"sendmetadata"}, false}, {{"SendMetadata", "x"}, false},
      {{"x", "SendMetadata"}, false}, {{}, false},               {{"SendMetadata "}, false},
  };
  for (const auto& [args, expected] : cases) {
    SCOPED_TRACE(::testing::PrintToString(args));
    EXPECT_EQ(isMetadataRequest(args), expected);
  }
}

TEST(MetadataRequest, AnswerIsCompactWithTheRuntimesVersionAndNoLineBreak) {
  RecordingPlugin plugin;
  ::testing::internal::CaptureStdout();
  ::testing::internal::CaptureStderr();
  // Answers the handshake on stdout and never calls Run.
  StartWithArgs(plugin, {"SendMetadata"});
  const std::string out = ::testing::internal::GetCapturedStdout();
  const std::string err = ::testing::internal::GetCapturedStderr();
  // Compact JSON with no trailing newline. The command name's & is escaped, and SDKVersion is the
  // runtime's 0.3.0.
  EXPECT_EQ(out,
            R"({"Name":"recorder","Aliases":null,"Version":{"Major":1,"Minor":2,"Build":3},)"
            R"("MinCliVersion":{"Major":0,"Minor":0,"Build":0},"Namespaces":null,)"
            R"("Commands":[{"Namespace":"recorder","Name":"a\u0026b","Alias":"","Aliases":null,"Description":"",)"
            R"("Usage":"","Flags":[],"Hidden":false,"Stage":""}],)"
            R"("SDKVersion":{"Major":0,"Minor":3,"Build":0},"DelegateBashCompletion":false})");
  EXPECT_EQ(err, "");
  EXPECT_EQ(plugin.runCalls, 0);
  // fillMetadata is where the runtime's SDK version replaces the plugin's.
  EXPECT_EQ(fillMetadata(plugin.GetMetadata()).SDKVersion, (VersionType{0, 3, 0}));
}

class CommandRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps parallel test processes apart.
    home_ = fs::temp_directory_path() / ("runtime-test-" + std::to_string(::getpid()));
    fs::create_directories(home_);
    // The previous value is saved so that TearDown can put the environment back.
    if (const char* old = std::getenv("CORVANCLOUD_CONFIG_HOME")) oldHome_ = old;
    ::setenv("CORVANCLOUD_CONFIG_HOME", home_.c_str(), 1);
    // Resets the shared catalogue so that no locale selected by an earlier test carries over.
    i18n::InitForStartup();
  }
  void TearDown() override {
    oldHome_ ? ::setenv("CORVANCLOUD_CONFIG_HOME", oldHome_->c_str(), 1) : ::unsetenv("CORVANCLOUD_CONFIG_HOME");
    // Resets the shared catalogue again, so the German chosen for a run does not leak into later
    // tests.
    i18n::InitForStartup();
    fs::remove_all(home_);
  }
  void writeHost(const std::string& text) { std::ofstream(home_ / "config.json") << text; }

  fs::path home_;
  std::optional<std::string> oldHome_;
};

TEST_F(CommandRunTest, RunGetsTheArgumentsUnchangedUnderTheHostsLocale) {
  writeHost(R"({"Locale": "de_DE"})");
  RecordingPlugin plugin;
  // SendMetadata followed by more arguments is a command run, and every argument reaches Run
  // unchanged, the empty one included.
  const std::vector<std::string> args = {"SendMetadata", "x", "--flag=1", ""};
  StartWithArgs(plugin, args);
  EXPECT_EQ(plugin.runCalls, 1);
  EXPECT_EQ(plugin.ranWith, args);
  EXPECT_EQ(plugin.locale, "de_DE");
  EXPECT_EQ(plugin.failedText, "FEHLGESCHLAGEN");  // the runtime catalogue follows the host
  EXPECT_FALSE(fs::exists(home_ / "plugins"));  // nothing created for the plugin
}

TEST_F(CommandRunTest, NoArgumentsIsACommandRunToo) {
  // A host file with no Locale key leaves the run in English.
  writeHost("{}");
  RecordingPlugin plugin;
  StartWithArgs(plugin, {});
  EXPECT_EQ(plugin.runCalls, 1);
  EXPECT_TRUE(plugin.ranWith.empty());
  EXPECT_EQ(plugin.failedText, "FAILED");
}

}  // namespace
}  // namespace monitoring::sdk::plugin
