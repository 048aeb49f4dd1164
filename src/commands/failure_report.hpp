#pragma once
// How a command ends in failure: the "FAILED" block with the error's text,
// and the error as the command's outcome (which sets the exit status).

#include <string>

#include "base/error.hpp"
#include "sdk/terminal/ui.hpp"

namespace monitoring::commands {

// The error's own text, except for an answer that could not be read (that
// report comes from the catalogue and names the host, the status and the
// content type of the answer) and for a request refused because it would
// have gone out over plain http:// (the catalogue's text names the address).
std::string FailureText(const Error& error);

// Prints the failure block with `text` and answers `error`.
std::unexpected<Error> ReportFailure(sdk::terminal::UI& ui, const std::string& text, Error error);
// The block shows FailureText(error).
std::unexpected<Error> ReportFailure(sdk::terminal::UI& ui, Error error);
// The block shows the catalogue's "something went wrong" sentence before
// FailureText(error): what a listing says when a service call failed.
std::unexpected<Error> ReportListingFailure(sdk::terminal::UI& ui, Error error);
// No instance called `name` in `region`: the block points at the listing
// command, and the outcome is a not-found error.
std::unexpected<Error> ReportNoInstance(sdk::terminal::UI& ui, const std::string& name, const std::string& region);

}  // namespace monitoring::commands
