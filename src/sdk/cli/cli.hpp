#pragma once
// The command-line framework: applications, commands and command groups,
// Go-style flags, help layouts and the column aligner.

#include "sdk/cli/app.hpp"
#include "sdk/cli/column_aligner.hpp"
#include "sdk/cli/command.hpp"
#include "sdk/cli/context.hpp"
#include "sdk/cli/flag.hpp"
#include "sdk/cli/flag_set.hpp"
#include "sdk/cli/help.hpp"
