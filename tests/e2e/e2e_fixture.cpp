/*
 * Starts one sandbox process per test suite under a temporary directory named for this process,
 * and gives each test its own configuration directory below it, named suite.test and emptied
 * before and after the test. Each run helper starts from the sandbox's environment and adds
 * CORVANCLOUD_CONFIG_HOME, and the host helpers also set CORVANCLOUD_PLUGIN_PATH, so the host and
 * the plugin share the config file that ReadConfigFile returns. SetUpTestSuite must succeed before
 * SetUp can pass. The polling helpers read the sandbox's recorded requests.
 */
#include "e2e_fixture.hpp"

#include <unistd.h>

#include <chrono>
#include <fstream>
#include <thread>

namespace monitoring::e2e {

std::string CatV(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (unsigned char c : bytes) {
    // Example: 0x9B becomes "M-" and then 0x1B, which the last branch turns into "^["; 0xFF ends
    // as "M-^?".
    if (c >= 0x80) {
      out += "M-";
      c &= 0x7F;
    }
    if (c == '\n' || c == '\t' || (c >= 0x20 && c < 0x7F)) {
      out += static_cast<char>(c);
    } else if (c == 0x7F) {
      out += "^?";
    } else {
      out += '^';
      out += static_cast<char>(c + '@');
    }
  }
  return out;
}

void E2ETest::SetUpTestSuite() {
  // The process ID keeps the directories of two test processes running at once apart.
  suite_dir_ = std::filesystem::temp_directory_path() / ("monitoring-e2e-" + std::to_string(getpid()));
  std::filesystem::create_directories(suite_dir_);
  sandbox_ = std::make_unique<SandboxProcess>();
  auto started = sandbox_->Start(suite_dir_.string());
  if (!started) {
    // Reset before FAIL, which returns from here: SetUp then fails each test on the null sandbox.
    sandbox_.reset();
    FAIL() << started.error().message;
  }
}

void E2ETest::TearDownTestSuite() {
  if (sandbox_) sandbox_->Stop();
  sandbox_.reset();
  std::filesystem::remove_all(suite_dir_);
}

void E2ETest::SetUp() {
  ASSERT_TRUE(sandbox_) << "the sandbox did not start";
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  config_home_ = suite_dir_ / (std::string(info->test_suite_name()) + "." + info->name());
  // Removing first drops whatever an earlier run with the same test name left behind.
  std::filesystem::remove_all(config_home_);
  std::filesystem::create_directories(config_home_);
  // Faults and recorded requests outlive a test inside the shared sandbox; clearing them here
  // means each test sees only its own.
  ASSERT_TRUE(sandbox_->ClearFaults());
  ASSERT_TRUE(sandbox_->ClearRequests());
}

void E2ETest::TearDown() { std::filesystem::remove_all(config_home_); }

std::map<std::string, std::string> E2ETest::Environment() const {
  auto env = sandbox_->Environment();
  env["CORVANCLOUD_CONFIG_HOME"] = config_home_.string();
  return env;
}

ProgramResult E2ETest::RunPlugin(const std::vector<std::string>& args, const std::string& input) const {
  return RunProgram(PluginProgram(), args, Environment(), input);
}

ProgramResult E2ETest::RunHost(const std::vector<std::string>& args, const std::string& input) const {
  auto env = Environment();
  env["CORVANCLOUD_PLUGIN_PATH"] = PluginProgram();
  return RunProgram(E2E_HOST_PROGRAM, args, env, input);
}

ProgramResult E2ETest::RunInstalledHost(const std::vector<std::string>& args) const {
  auto env = Environment();
  env["CORVANCLOUD_PLUGIN_PATH"] = "";  // empty counts as unset, whatever the caller's environment holds
  return RunProgram(E2E_HOST_PROGRAM, args, env);
}

std::string E2ETest::ReadConfigFile(const std::string& name) const {
  std::ifstream in(config_home_ / name, std::ios::binary);
  // A missing file opens as a failed stream and reads as an empty string.
  return std::string((std::istreambuf_iterator<char>(in)), {});
}

bool E2ETest::RenewalInFlight() {
  // 600 rounds of 50 ms give the 30 s limit; a request whose status is still null has not been
  // answered.
  for (int i = 0; i < 600; ++i) {
    for (const auto& request : sandbox_->Requests()) {
      if (request["path"] == "/identity/token" && request["status"].is_null()) return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

bool E2ETest::PluginAnswersMetadata() {
  if (!std::filesystem::exists(PluginProgram())) return false;
  auto result = RunProgram(PluginProgram(), {"SendMetadata"}, {}, "", std::chrono::seconds(20));
  // Parsing without exceptions yields a discarded value on bad output, so is_object() fails
  // instead of throwing.
  auto meta = nlohmann::json::parse(result.out, nullptr, false);
  return result.status == 0 && meta.is_object() && meta.value("Name", "") == "monitoring" &&
         meta.value("Commands", nlohmann::json()).is_array() && !meta["Commands"].empty();
}

}  // namespace monitoring::e2e
