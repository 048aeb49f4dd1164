#pragma once
// A logged-in host session for the command tests: the plugin runs with colours
// and East Asian widths switched off so that its output can be compared byte
// for byte, and the sandbox's recorded requests are read back per route.
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "e2e/e2e_fixture.hpp"

namespace monitoring::e2e {

class CommandsTest : public E2ETest {
 protected:
  static constexpr const char* kApiKey = "sandbox-demo-api-key";
  static constexpr const char* kUsageError = "Incorrect usage. Check the command syntax and retry your request.\n";
  static constexpr const char* kSeeInstances = "Use corvancloud monitoring service-instances to get list of instance names";

  // Starts the suite's sandbox with extra flags (data file, page size) in
  // place of the fixture's default one.
  static void StartSuiteSandbox(const std::vector<std::string>& flags) {
    suite_dir_ = std::filesystem::temp_directory_path() / ("monitoring-e2e-commands-" + std::to_string(getpid()));
    std::filesystem::create_directories(suite_dir_);
    sandbox_ = std::make_unique<SandboxProcess>();
    if (auto started = sandbox_->Start(suite_dir_.string(), flags); !started) {
      sandbox_.reset();
      ADD_FAILURE() << started.error().message;
    }
  }

  // `corvancloud login` with the demo key and the host's extra login flags.
  void LogIn(const std::vector<std::string>& extra = {}) {
    std::vector<std::string> args{"login", "--apikey", kApiKey};
    args.insert(args.end(), extra.begin(), extra.end());
    auto login = RunHost(args);
    ASSERT_EQ(login.status, 0) << login.out << login.err;
    ASSERT_TRUE(sandbox_->ClearRequests());
  }

  // Changes one top-level value of the host's config.json.
  void SetHostValue(const std::string& key, const nlohmann::json& value) {
    auto config = nlohmann::json::parse(ReadConfigFile(), nullptr, false);
    ASSERT_TRUE(config.is_object());
    config[key] = value;
    std::ofstream(config_home_ / "config.json", std::ios::binary | std::ios::trunc) << config.dump(2);
  }

  ProgramResult Monitoring(const std::vector<std::string>& args, const std::string& input = "") const {
    auto env = Environment();
    env["CORVANCLOUD_COLOR"] = "false";
    env["MONITORING_EAST_ASIAN_WIDTH"] = "0";
    return RunProgram(PluginProgram(), args, env, input, std::chrono::seconds(30));
  }

  // Recorded requests with this method whose path starts with `path`.
  std::vector<nlohmann::json> Recorded(const std::string& method, const std::string& path) const {
    std::vector<nlohmann::json> found;
    for (const auto& request : sandbox_->Requests()) {
      if (request.value("method", "") == method && request.value("path", "").starts_with(path)) {
        found.push_back(request);
      }
    }
    return found;
  }

  // The query text of every recorded search, in order.
  std::vector<std::string> SearchQueries() const {
    std::vector<std::string> queries;
    for (const auto& request : Recorded("POST", "/v3/resources/search")) {
      auto body = nlohmann::json::parse(request.value("body", ""), nullptr, false);
      queries.push_back(body.is_object() ? body.value("query", "<no query>") : "<no body>");
    }
    return queries;
  }

  void AddFault(const nlohmann::json& fault) { ASSERT_TRUE(sandbox_->AddFault(fault)); }
};

}  // namespace monitoring::e2e
