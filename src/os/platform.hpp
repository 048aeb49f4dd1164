#pragma once
// What the program was built for, in the words of the User-Agent: the
// operating system ("linux", "windows", "darwin") and the processor
// architecture ("amd64", "arm64", "386").

namespace monitoring::os {

const char* SystemName();
const char* ArchitectureName();

}  // namespace monitoring::os
