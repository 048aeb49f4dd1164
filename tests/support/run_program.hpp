#pragma once
// Runs a program as a child process with arguments, environment and standard
// input; answers its output, error output, exit status and peak memory. The
// one process runner of the tests: the end-to-end tests and the plugin's own
// process tests both start their programs through it.
#include <chrono>
#include <map>
#include <string>
#include <vector>

namespace monitoring::test_support {

struct ProgramResult {
  std::string out;
  std::string err;
  int status = -1;  // the exit status; -1 when killed by a signal or the time limit
  bool timed_out = false;
  long max_rss_kb = 0;  // the child's peak resident memory, as wait4 reports it
};

// What the child's environment starts from: this process's own (with `env`
// set on top), or nothing but `env`.
enum class EnvironmentBase { Inherited, Empty };

// Output and error output arrive through pipes; `input` is written to the
// standard input, which is closed after it (at once when empty). The child is
// killed after `limit`.
ProgramResult RunProgram(const std::string& program, const std::vector<std::string>& args,
                         const std::map<std::string, std::string>& env, const std::string& input = "",
                         std::chrono::seconds limit = std::chrono::seconds(60),
                         EnvironmentBase base = EnvironmentBase::Inherited);

// Starts `program` without waiting for it, its standard input, output and
// error output on /dev/null, `env` set on top of this process's environment;
// answers the child's pid for the caller to signal and reap.
int SpawnProgram(const std::string& program, const std::vector<std::string>& args,
                 const std::map<std::string, std::string>& env);

}  // namespace monitoring::test_support
