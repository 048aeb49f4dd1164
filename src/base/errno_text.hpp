#pragma once
// The system's text for an error number the way the host writes it into its
// own messages: the C library's description with its first letter in lower
// case ("open /x: no such file or directory").

#include <string>

namespace monitoring {

std::string ErrnoText(int err);

}  // namespace monitoring
