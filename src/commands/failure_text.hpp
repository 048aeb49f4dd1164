#pragma once
// The text a command shows in its "FAILED" block for an error.

#include <string>

#include "base/error.hpp"

namespace monitoring::commands {

// The error's own text, except for an answer that could not be read: that
// report comes from the catalogue and names the host, the status and the
// content type of the answer.
std::string FailureText(const Error& error);

}  // namespace monitoring::commands
