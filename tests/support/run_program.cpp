/*
 * RunProgram forks a child, points its standard input, output and error output at pipes and execs
 * the program, while the parent polls both output pipes and feeds the input until both outputs
 * reach end of file or the time limit passes. It then reaps the child with wait4, which gives both
 * the exit status and the peak memory. SpawnProgram forks and returns at once, leaving the child
 * on /dev/null for the caller to signal and reap. In both, a failed exec ends the child with
 * status 127.
 */
#include "support/run_program.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

namespace monitoring::test_support {
namespace {

// Runs only in the forked child and never returns. With EnvironmentBase::Empty the environment is
// cleared first, so only `env` remains. setenv's overwrite flag lets `env` replace inherited
// values.
[[noreturn]] void execChild(const std::string& program, const std::vector<std::string>& args,
                            const std::map<std::string, std::string>& env, EnvironmentBase base, int in, int out,
                            int err) {
  dup2(in, STDIN_FILENO);
  dup2(out, STDOUT_FILENO);
  dup2(err, STDERR_FILENO);
  if (base == EnvironmentBase::Empty) clearenv();
  for (const auto& [name, value] : env) setenv(name.c_str(), value.c_str(), 1);
  // execv wants writable char pointers, so argv points into local copies, with the program path
  // repeated as argv[0] and a null terminator.
  std::vector<char*> argv;
  std::string copy = program;
  argv.push_back(copy.data());
  std::vector<std::string> rest = args;
  for (auto& a : rest) argv.push_back(a.data());
  argv.push_back(nullptr);
  execv(program.c_str(), argv.data());
  _exit(127);
}

}  // namespace

ProgramResult RunProgram(const std::string& program, const std::vector<std::string>& args,
                         const std::map<std::string, std::string>& env, const std::string& input,
                         std::chrono::seconds limit, EnvironmentBase base) {
  ProgramResult result;
  int in[2], out[2], err[2];
  // When any pipe cannot be made, no child is started and the result keeps status -1 and empty
  // output.
  if (pipe(in) != 0 || pipe(out) != 0 || pipe(err) != 0) return result;
  pid_t pid = fork();
  if (pid == 0) {
    close(in[1]);
    close(out[0]);
    close(err[0]);
    execChild(program, args, env, base, in[0], out[1], err[1]);
  }
  // The parent must drop the child's ends; while out[1] or err[1] stayed open here, read would
  // never return 0 and the loop would run until the deadline.
  close(in[0]);
  close(out[1]);
  close(err[1]);
  signal(SIGPIPE, SIG_IGN);  // a child that never reads its input must not end the test
  std::size_t written = 0;
  // With no input, the child's first read of standard input sees end of file.
  if (input.empty()) close(in[1]);
  int stdin_fd = input.empty() ? -1 : in[1];
  auto deadline = std::chrono::steady_clock::now() + limit;
  // Input writes are interleaved with output reads, so a child that fills its output pipe before
  // it has read all its input cannot stall the test.
  int open_outputs = 2;
  while (open_outputs > 0) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    // At the deadline the child is killed, and status stays -1 because only a normal exit fills it
    // in.
    if (left.count() <= 0) {
      result.timed_out = true;
      kill(pid, SIGKILL);
      break;
    }
    pollfd fds[3] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}, {stdin_fd, POLLOUT, 0}};
    // When standard input is already closed, only the two output entries are polled.
    if (poll(fds, stdin_fd >= 0 ? 3 : 2, (int)left.count()) < 0) continue;
    for (int i = 0; i < 2; ++i) {
      // POLLHUP and POLLERR count as readable so that the final read returns 0 and the stream gets
      // closed. A stream closed in an earlier round carries fd -1, which poll ignores.
      if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      char buffer[8192];
      ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
      if (n > 0) {
        (i == 0 ? result.out : result.err).append(buffer, (std::size_t)n);
      } else {
        close(fds[i].fd);
        (i == 0 ? out[0] : err[0]) = -1;
        --open_outputs;
      }
    }
    if (stdin_fd >= 0 && (fds[2].revents & (POLLOUT | POLLERR | POLLHUP))) {
      // Writes only the part not yet sent. A pipe that takes only part of the input advances
      // `written`, and the rest goes out in later rounds.
      ssize_t n = write(stdin_fd, input.data() + written, input.size() - written);
      if (n > 0) written += (std::size_t)n;
      // A failed write, reported as an error rather than as SIGPIPE since that signal is ignored,
      // or a finished one closes standard input so the child sees end of file.
      if (n <= 0 || written == input.size()) {
        close(stdin_fd);
        stdin_fd = -1;
      }
    }
  }
  // After a timeout, pipes that were still open are closed here.
  for (int fd : {out[0], err[0], stdin_fd}) {
    if (fd >= 0) close(fd);
  }
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  result.max_rss_kb = usage.ru_maxrss;
  // A child ended by a signal, including the SIGKILL sent at the deadline, leaves status at -1.
  if (WIFEXITED(status) && !result.timed_out) result.status = WEXITSTATUS(status);
  return result;
}

int SpawnProgram(const std::string& program, const std::vector<std::string>& args,
                 const std::map<std::string, std::string>& env) {
  const pid_t child = ::fork();
  // The parent returns the fork result at once: the child's pid, or -1 when fork failed.
  if (child != 0) return child;
  for (const auto& [name, value] : env) ::setenv(name.c_str(), value.c_str(), 1);
  // /dev/null on all three streams keeps the child from blocking on or writing to the test's own
  // terminal.
  const int null = ::open("/dev/null", O_RDWR);
  ::dup2(null, 0);
  ::dup2(null, 1);
  ::dup2(null, 2);
  std::vector<char*> argv{const_cast<char*>(program.c_str())};
  for (const auto& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  ::execv(program.c_str(), argv.data());
  ::_exit(127);
}

}  // namespace monitoring::test_support
