#pragma once
// The program's version, as the project's build file states it: the one
// place it is written. The metadata answer, `--version` and the help text
// all read it from here.

namespace monitoring {

struct VersionNumbers {
  int Major;
  int Minor;
  int Build;
};

VersionNumbers ProgramVersion();

}  // namespace monitoring
