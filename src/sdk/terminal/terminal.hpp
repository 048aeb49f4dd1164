#pragma once
// Everything the console layer offers: colours, streams, UI, prompts, tables.
#include "sdk/terminal/colors.hpp"
#include "sdk/terminal/console.hpp"
#include "sdk/terminal/display_width.hpp"
#include "sdk/terminal/prompt.hpp"
#include "sdk/terminal/table.hpp"
#include "sdk/terminal/ui.hpp"
