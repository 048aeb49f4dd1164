#pragma once
// The user's locale as the system keeps it.

#include <string>

namespace monitoring::os {

// Windows: the user's default locale name ("de-DE"), else the system's.
// "" where the system keeps it in the environment instead (POSIX: LC_ALL,
// LC_MESSAGES, LANG are read by the caller).
std::string SystemLocaleName();

}  // namespace monitoring::os
