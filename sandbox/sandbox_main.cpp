// corvan-sandbox: the local stand-in for the platform's services. Prints the
// environment a plugin run needs on its first line and the admin access on the
// second, then serves until SIGINT or SIGTERM.
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <pthread.h>

#include "server/env_line.hpp"
#include "server/sandbox_server.hpp"

namespace sb = monitoring::sandbox;

namespace {

// The data installed beside the program (<prefix>/share/monitoring/sandbox)
// when there is one, else the data of the source tree it was built from.
std::string defaultData() {
  std::error_code ec;
  // The program's path; its grandparent is the install prefix, so <prefix>/bin/corvan-sandbox
  // leads to SANDBOX_INSTALLED_DATA under <prefix>.
  auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (!ec) {
    auto installed = self.parent_path().parent_path() / SANDBOX_INSTALLED_DATA;
    if (std::filesystem::is_regular_file(installed, ec)) return installed.string();
  }
  // Used without checking that it exists; a missing file shows up when the store loads it.
  return SANDBOX_DEFAULT_DATA;
}

struct Flags {
  sb::SandboxOptions options;
  // Computed when Flags is constructed, before any flag is read, so --data overrides it.
  std::string data = defaultData();
  std::size_t generate = 0;
  // When unset, the alert count follows --generate.
  std::optional<std::size_t> generate_alerts;  // default: as many as instances
  std::string env_file;
};

constexpr const char* kUsage =
    "usage: corvan-sandbox [--port N] [--data FILE] [--generate N] [--generate-alerts N] [--ca-file FILE]\n"
    "                      [--admin-token TOKEN] [--client-secret SECRET] [--token-ttl SECONDS]\n"
    "                      [--refresh-ttl SECONDS] [--page-size N] [--env-file FILE]\n"
    "                      [--host 127.0.0.1|localhost]\n"
    "The admin token may also come from CORVAN_SANDBOX_ADMIN_TOKEN.\n";

// The whole text must be a number within [min, max]. "80x" fails because used stops at 2; a value
// that stoll cannot represent throws and also gives false.
bool number(const std::string& text, long long min, long long max, long long& out) {
  try {
    std::size_t used = 0;
    out = std::stoll(text, &used);
    return used == text.size() && out >= min && out <= max;
  } catch (const std::exception&) {
    return false;
  }
}

bool parseFlags(int argc, char** argv, Flags& flags) {
  // The environment token is read first, so --admin-token on the command line overrides it.
  if (const char* token = std::getenv("CORVAN_SANDBOX_ADMIN_TOKEN")) flags.options.admin_token = token;
  for (int i = 1; i < argc; ++i) {
    std::string flag = argv[i];
    // Help is treated as a parse failure, so main prints the usage and exits with 2.
    if (flag == "--help" || flag == "-h") return false;
    // Every other flag takes a value, so a flag in last place is an error.
    if (i + 1 >= argc) {
      std::cerr << "corvan-sandbox: " << flag << " needs a value\n";
      return false;
    }
    std::string value = argv[++i];
    long long n = 0;
    // A known flag with a rejected value, such as --port 70000, falls through to the final else
    // and is reported together with its value.
    if (flag == "--port" && number(value, 0, 65535, n)) flags.options.port = (int)n;
    else if (flag == "--data") flags.data = value;
    else if (flag == "--generate" && number(value, 0, 10000000, n)) flags.generate = (std::size_t)n;
    else if (flag == "--generate-alerts" && number(value, 0, 10000000, n)) flags.generate_alerts = (std::size_t)n;
    else if (flag == "--ca-file") flags.options.ca_file = value;
    else if (flag == "--admin-token" && !value.empty()) flags.options.admin_token = value;
    else if (flag == "--client-secret") flags.options.client_secret = value;
    else if (flag == "--token-ttl" && number(value, -86400, 365LL * 86400, n)) flags.options.token_ttl = n;
    else if (flag == "--refresh-ttl" && number(value, -86400, 365LL * 86400, n)) flags.options.refresh_ttl = n;
    else if (flag == "--page-size" && number(value, 1, 1000, n)) flags.options.page_size = (std::size_t)n;
    else if (flag == "--env-file") flags.env_file = value;
    else if (flag == "--host" && (value == "127.0.0.1" || value == "localhost")) flags.options.host = value;
    else {
      std::cerr << "corvan-sandbox: bad flag or value: " << flag << " " << value << "\n";
      return false;
    }
  }
  return true;
}

std::string makeTempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "corvan-sandbox.XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) return "";
  return pattern;
}

}  // namespace

int main(int argc, char** argv) {
  Flags flags;
  if (!parseFlags(argc, argv, flags)) {
    std::cerr << kUsage;
    return 2;
  }
  auto store = sb::PlatformStore::Load(flags.data);
  if (!store) {
    std::cerr << "corvan-sandbox: " << store.error().message << "\n";
    return 1;
  }
  // Without --generate-alerts, the alert count equals the instance count.
  store->Generate(flags.generate, flags.generate_alerts.value_or(flags.generate));
  std::string temp_dir;
  // With no --ca-file, the CA is written into a new directory that mkdtemp creates with mode 0700
  // and that is removed at shutdown.
  if (flags.options.ca_file.empty()) {
    temp_dir = makeTempDir();
    if (temp_dir.empty()) {
      std::cerr << "corvan-sandbox: cannot create a temporary directory\n";
      return 1;
    }
    flags.options.ca_file = temp_dir + "/ca.pem";
  }
  // Block the stop signals before any thread starts, so only sigwait sees them.
  sigset_t stop_signals;
  sigemptyset(&stop_signals);
  sigaddset(&stop_signals, SIGINT);
  sigaddset(&stop_signals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);
  // A client that hangs up mid-answer must not end the server.
  std::signal(SIGPIPE, SIG_IGN);

  // The store is moved into the server and must not be used after this line.
  auto server = sb::SandboxServer::Start(flags.options, std::move(*store));
  if (!server) {
    std::cerr << "corvan-sandbox: " << server.error().message << "\n";
    return 1;
  }
  // The first line is the plugin environment; the second holds the server URL and admin token,
  // both in the env-line format.
  std::string lines = sb::FormatEnvLine((*server)->Environment()) + "\n" +
                      sb::FormatEnvLine({{"CORVAN_SANDBOX_URL", (*server)->BaseUrl()},
                                         {"CORVAN_SANDBOX_ADMIN_TOKEN", (*server)->AdminToken()}}) +
                      "\n";
  if (!flags.env_file.empty()) {
    // Permissions are narrowed to owner read and write after the file is created and before the
    // lines, which include the admin token, are written.
    std::ofstream out(flags.env_file, std::ios::trunc);
    std::filesystem::permissions(flags.env_file, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    out << lines;
  }
  // Flushed so that a parent reading the pipe gets both lines while the server keeps running.
  std::cout << lines << std::flush;
  std::cerr << "corvan-sandbox: serving on " << (*server)->BaseUrl() << " (stop with Ctrl-C)\n";

  int received = 0;
  // The main thread blocks here until SIGINT or SIGTERM; with the mask set above, no handler runs.
  sigwait(&stop_signals, &received);
  (*server)->Stop();
  // Only the directory made by makeTempDir is removed; a --ca-file given by the user stays.
  if (!temp_dir.empty()) {
    std::error_code ignored;  // leftovers in the temporary directory are harmless
    std::filesystem::remove_all(temp_dir, ignored);
  }
  std::cerr << "corvan-sandbox: stopped\n";
  return 0;
}
