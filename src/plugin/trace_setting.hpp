#pragma once
// The host's trace setting (CORVANCLOUD_TRACE, else the host file's Trace)
// applied to this run: "true" traces every HTTP exchange to standard error, a
// path appends the trace to that file (created with mode 0600, since the
// trace shows account data; only a regular file of the user's own, never
// through a symbolic link), "false" or empty traces nothing. "true" and
// "false" are recognised in any letter case.

#include <ostream>
#include <string>

namespace monitoring::plugin {

// Starts the trace as `setting` asks. A file that cannot be opened or is
// refused is reported on `err` with the runtime catalogue's text, and the
// command goes on without a trace. `err` is also where "true" sends the trace.
void StartTraceFromSetting(const std::string& setting, std::ostream& err);
// Flushes and ends the trace.
void StopTrace();

}  // namespace monitoring::plugin
