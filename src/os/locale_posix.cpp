/*
 * Gives no locale name: on POSIX the caller reads the environment.
 */
#include "os/locale.hpp"

namespace monitoring::os {

std::string SystemLocaleName() { return ""; }

}  // namespace monitoring::os
