#pragma once
// The three help layouts of the plugin's application, built once from the
// catalogue chosen at start-up (the first call builds them).

#include "sdk/cli/app.hpp"

namespace monitoring::plugin {

const std::string& HelpTemplate();            // application help
const std::string& CommandHelpTemplate();     // help of one command
const std::string& SubcommandHelpTemplate();  // help of a command group

sdk::cli::HelpTemplates HelpLayouts();

}  // namespace monitoring::plugin
