#pragma once
// One sandbox for the whole suite; every test gets a fresh
// CORVANCLOUD_CONFIG_HOME and runs build/monitoring or the host stand-in in it.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "support/run_program.hpp"
#include "e2e/plugin_runner.hpp"
#include "e2e/sandbox_process.hpp"
#include "test_paths.hpp"

namespace monitoring::e2e {

using test_support::ProgramResult;
using test_support::RunProgram;

// The bytes as `cat -v` shows them: control bytes as ^X, DEL as ^?, bytes
// above 127 as M- followed by the byte without its top bit; line feeds and
// tabs as they are.
std::string CatV(std::string_view bytes);

class E2ETest : public ::testing::Test {
 protected:
  static void SetUpTestSuite();
  static void TearDownTestSuite();
  void SetUp() override;
  void TearDown() override;

  // The sandbox's environment plus this test's configuration directory.
  std::map<std::string, std::string> Environment() const;
  ProgramResult RunPlugin(const std::vector<std::string>& args, const std::string& input = "") const;
  ProgramResult RunHost(const std::vector<std::string>& args, const std::string& input = "") const;
  // The host as its users run it: commands go to the installed plugins, not
  // to the development build that RunHost names.
  ProgramResult RunInstalledHost(const std::vector<std::string>& args) const;
  std::string ReadConfigFile(const std::string& name = "config.json") const;
  // Whether build/monitoring answers the metadata request yet.
  static bool PluginAnswersMetadata();
  // Waits (up to 30 s) until the sandbox holds a token request it has not
  // answered yet (one a delay fault holds back).
  static bool RenewalInFlight();

  static inline std::unique_ptr<SandboxProcess> sandbox_;
  static inline std::filesystem::path suite_dir_;
  std::filesystem::path config_home_;
};

}  // namespace monitoring::e2e
