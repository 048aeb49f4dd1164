#pragma once
// Help and version output: layouts rendered through the template subset and
// the column aligner, written to the application's writer.

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "base/error.hpp"
#include "sdk/cli/app.hpp"
#include "sdk/cli/context.hpp"

namespace monitoring::sdk::cli {

// Help of the application the context runs in.
Status ShowAppHelp(const Context& context);
// Help of one command of the context's application; an unknown name goes to
// the application's unknown-command handler (or fails when there is none).
Status ShowCommandHelp(const Context& context, std::string_view command);
// Help of the command group the context's application stands for.
Status ShowSubcommandHelp(const Context& context);
// Help of a command group, from the application the group runs as.
Status ShowGroupHelp(const App& group);
// "<name> version <version>".
void ShowVersion(const Context& context);

// Renders a layout with the data and aligns its columns.
Result<std::string> RenderHelp(std::string_view layout, const nlohmann::json& data);

}  // namespace monitoring::sdk::cli
