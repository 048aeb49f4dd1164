/*
 * A Windows build names its system "windows".
 */
#include "os/platform.hpp"

namespace monitoring::os {

const char* SystemName() { return "windows"; }

}  // namespace monitoring::os
