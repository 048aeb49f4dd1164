#pragma once
// Reading a number the C way whatever the process's locale ("." is the
// decimal point).

#include <optional>
#include <string>

namespace monitoring::os {

// strtod in the "C" locale. Sets errno as strtod does (ERANGE when the value
// does not fit); nullopt when the system has no such locale.
std::optional<double> StrtodC(const std::string& text);

}  // namespace monitoring::os
