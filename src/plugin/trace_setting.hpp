#pragma once
// The host's trace setting (CORVANCLOUD_TRACE, else the host file's Trace)
// applied to this run: "true" traces every HTTP exchange to standard error, a
// path appends the trace to that file (created with mode 0600, since the
// trace shows account data; only a regular file of the user's own, never
// through a symbolic link), "false" or empty traces nothing. "true" and
// "false" are recognised in any letter case.

#include <memory>
#include <ostream>
#include <string>

#include "core/tracing_transport.hpp"

namespace monitoring::plugin {

// The trace `setting` asks for; null when it asks for none. A file that
// cannot be opened or is refused is reported on `err` with the runtime
// catalogue's text, and the command goes on without a trace (null). `err` is
// also where "true" sends the trace; it must outlive the trace or its Stop.
std::shared_ptr<core::HTTPTrace> OpenTrace(const std::string& setting, std::ostream& err);

}  // namespace monitoring::plugin
