#pragma once
// Help and version output: layouts rendered through the template subset and
// the column aligner, written to the application's writer.

#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/error.hpp"
#include "sdk/cli/app.hpp"
#include "sdk/cli/context.hpp"

namespace monitoring::sdk::cli {

// Help of the application the context runs in.
Status ShowAppHelp(const Context& context);
// Help of one command of the context's application; an unknown name goes to
// the application's unknown-command handler (or fails when there is none).
// An unknown name is a usage error after the handler has spoken.
Status ShowCommandHelp(const Context& context, std::string_view command);
// Help of a command named by its path through the groups ("alert", "list").
Status ShowCommandHelp(const Context& context, const std::vector<std::string>& path);
// What "help" answers for its arguments: the text of a help topic named
// alone ("environment"), else ShowCommandHelp.
Status ShowHelpFor(const Context& context, const std::vector<std::string>& path);
// The application's unknown-command handler for `name` (or, without one, the
// text "No help topic for 'name'"); always a usage error.
Status UnknownCommand(const Context& context, std::string_view name);
// Help of the command group the context's application stands for.
Status ShowSubcommandHelp(const Context& context);
// Help of a command group, from the application the group runs as.
Status ShowGroupHelp(const App& group);
// "<name> version <version>".
void ShowVersion(const Context& context);

// The visible command name nearest to `name` by edit distance, when one lies
// within `maxDistance`; the first in table order wins a tie.
std::string ClosestCommandName(const App& app, std::string_view name, std::size_t maxDistance = 2);

// The flag name nearest to `name` (typed without dashes) as a user writes it
// ("--region", "-g"), when one lies within `maxDistance` edits and fewer
// edits than `name` is long, so that a one-letter slip never points at
// every short name; the first in list order wins a tie.
std::string ClosestFlagName(const std::vector<Flag>& flags, std::string_view name, std::size_t maxDistance = 2);

// Renders a layout with the data and aligns its columns.
Result<std::string> RenderHelp(std::string_view layout, const nlohmann::json& data);

}  // namespace monitoring::sdk::cli
