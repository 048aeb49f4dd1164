// corvancloud: the stand-in host program. Logs in against the sandbox, keeps
// the host's files, and starts the monitoring plugin as the real host does.
#include <iostream>

#include "host_commands.hpp"

namespace host = monitoring::sandbox::host;

int main(int argc, char** argv) {
  host::Args args(argv + 1, argv + argc);
  std::string command = args.empty() ? "" : args.front();
  host::Args rest(args.begin() + (args.empty() ? 0 : 1), args.end());
  if (command == "login") return host::Login(rest);
  if (command == "target") return host::Target(rest);
  if (command == "logout") return host::Logout(rest);
  if (command == "plugin" && !rest.empty() && rest.front() == "show") {
    return host::PluginShow(host::Args(rest.begin() + 1, rest.end()));
  }
  if (command == "monitoring") return host::RunPlugin(rest);
  std::cerr << "usage: corvancloud login [--apikey KEY] [-a ENDPOINT] [-r REGION] [-g GROUP]\n"
               "       corvancloud target [-r REGION] [-g GROUP]\n"
               "       corvancloud logout\n"
               "       corvancloud plugin show monitoring\n"
               "       corvancloud monitoring COMMAND [ARGS...]\n";
  return command.empty() || command == "help" || command == "--help" ? 0 : 1;
}
