#pragma once
// Process start: the values every start needs before the entry looks at its
// arguments.

namespace monitoring::plugin {

// Binds the runtime catalogue to English and the plugin catalogue to the
// host's Locale (else the system locale, else en_US), and makes the first
// colour decision. Reads nothing but the host file. Also sets SIGXFSZ aside, so
// that a write past a file size limit fails instead of ending the process.
void InitProcess();

}  // namespace monitoring::plugin
