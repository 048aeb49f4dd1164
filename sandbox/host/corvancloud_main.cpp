// corvancloud: the stand-in host program. Logs in against the sandbox, keeps
// the host's files, and starts the monitoring plugin as the real host does.
#include <iostream>

#include "host_commands.hpp"

namespace host = monitoring::sandbox::host;

int main(int argc, char** argv) {
  // args drops argv[0]; its first word picks the command and rest holds the words after it, so an
  // empty command line gives an empty command and an empty rest.
  host::Args args(argv + 1, argv + argc);
  std::string command = args.empty() ? "" : args.front();
  host::Args rest(args.begin() + (args.empty() ? 0 : 1), args.end());
  if (command == "login") return host::Login(rest);
  if (command == "target") return host::Target(rest);
  if (command == "logout") return host::Logout(rest);
  // A bare 'plugin', or an unknown plugin action, falls through to the usage text, which ends with
  // status 1.
  if (command == "plugin" && !rest.empty()) {
    std::string action = rest.front();
    host::Args more(rest.begin() + 1, rest.end());
    if (action == "install") return host::PluginInstall(more);
    if (action == "list") return host::PluginList(more);
    if (action == "uninstall") return host::PluginUninstall(more);
    if (action == "show") return host::PluginShow(more);
  }
  bool help = command.empty() || command == "help" || command == "--help";
  // Any other word that does not start with a dash goes to RunPlugin; the help words print the
  // usage with status 0, while dashed words and a bare 'plugin' print it with status 1.
  if (!help && command != "plugin" && !command.starts_with("-")) return host::RunPlugin(command, rest);
  std::cerr << "usage: corvancloud login [--apikey KEY] [-a ENDPOINT] [-r REGION] [-g GROUP]\n"
               "       corvancloud target [-r REGION] [-g GROUP]\n"
               "       corvancloud logout\n"
               "       corvancloud plugin install [-f] PATH | plugin list | plugin uninstall NAME | plugin show NAME\n"
               "       corvancloud monitoring COMMAND [ARGS...]   (the installed plugin; CORVANCLOUD_PLUGIN_PATH\n"
               "                                                   runs a development build instead)\n";
  return help ? 0 : 1;
}
