#pragma once
// The help topics that are not commands: "help environment" (every setting
// read from the environment, with its default) and "help exit-codes" (what
// each exit status means). Their texts come from the catalogue when asked for.

#include <vector>

#include "sdk/cli/app.hpp"

namespace monitoring::plugin {

std::vector<sdk::cli::HelpTopic> HelpTopics();

// The texts themselves, as "help NAME" prints them before the columns are aligned.
std::string EnvironmentTopic();
std::string ExitCodesTopic();

}  // namespace monitoring::plugin
