// Argument lists of arbitrary words (the input split at NUL bytes) run
// through the plugin's real command-line application: the real command
// table, flags, usage-error handler, help layouts and unknown-command
// handler. Only the actions are replaced, by ones that read every flag of
// their command, so nothing reaches the network. Parsing reports usage
// errors as values and never throws.

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "api/fake_plugin_context.hpp"
#include "plugin/monitoring.hpp"
#include "sdk/cli/context.hpp"
#include "sdk/terminal/ui.hpp"
#include "support/catalogues.hpp"
#include "support/fuzz_support.hpp"

namespace {

namespace cli = monitoring::sdk::cli;

void StubActions(std::vector<cli::Command>& commands) {
  for (auto& command : commands) {
    StubActions(command.Subcommands);
    if (!command.Action) continue;
    command.Action = [flags = command.Flags](cli::Context& context) -> monitoring::Status {
      for (const auto& flag : flags) {
        for (const auto& name : flag.Names()) {
          (void)context.IsSet(name);
          if (flag.TakesValue()) {
            (void)context.String(name);
          } else {
            (void)context.Bool(name);
          }
        }
      }
      (void)context.Args();
      return {};
    };
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  monitoring::fuzz::InitCatalogues();
  auto words = monitoring::fuzz::Split(monitoring::fuzz::AsText(data, size), '\0');
  // Arguments after the program name, as the plugin's Run passes them.
  std::vector<std::string> arguments{"monitoring"};
  arguments.insert(arguments.end(), words.begin(), words.end());

  std::istringstream in;
  std::ostringstream out, err;
  auto ui = monitoring::sdk::terminal::NewUI(in, out, err);
  monitoring::testing::FakePluginContext context("Bearer token");
  monitoring::fuzz::NoThrow("command line", [&] {
    auto app = monitoring::plugin::createNewApp(*ui, context);
    StubActions(app.Commands);
    app.BeforeAction = {};  // the session check would stop every stub before it reads its flags
    (void)app.Run(arguments);
  });
  return 0;
}
