#pragma once
// Runs a program as a child process with arguments, extra environment and
// standard input; answers its output, error output and exit status.
#include <chrono>
#include <map>
#include <string>
#include <vector>

namespace monitoring::e2e {

struct ProgramResult {
  std::string out;
  std::string err;
  int status = -1;  // the exit status; -1 when killed by a signal or the time limit
  bool timed_out = false;
  long max_rss_kb = 0;  // the child's peak resident memory, as wait4 reports it
};

ProgramResult RunProgram(const std::string& program, const std::vector<std::string>& args,
                         const std::map<std::string, std::string>& env, const std::string& input = "",
                         std::chrono::seconds limit = std::chrono::seconds(60));

}  // namespace monitoring::e2e
