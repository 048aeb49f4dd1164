#include "plugin/startup.hpp"

#include <memory>

#include "base/memory_advice.hpp"
#include "i18n/catalogue.hpp"
#include "i18n/detector.hpp"
#include "i18n/i18n.hpp"
#include "os/console.hpp"
#include "os/environment.hpp"
#include "os/signals.hpp"
#include "sdk/i18n/locale_choice.hpp"
#include "sdk/plugin/context.hpp"
#include "sdk/plugin/runtime.hpp"
#include "sdk/configuration/paths.hpp"
#include "sdk/repository/read_writer.hpp"
#include "sdk/terminal/checked_output.hpp"
#include "sdk/terminal/colors.hpp"

namespace monitoring::plugin {
namespace {

// The host configuration of this start. For a command run it is the one the
// command's context is built on, so a file that cannot be loaded ends the run
// as the context would; the metadata answer needs no session, and such a
// file only means its locale comes from the system.
std::shared_ptr<sdk::configuration::ReadWriter> openHostConfiguration(const std::vector<std::string>& args) {
  if (sdk::plugin::isMetadataRequest(args)) return sdk::configuration::NewCoreConfig([](const Error&) {});
  return sdk::configuration::NewCoreConfig([](const Error& error) { sdk::plugin::configurationErrorHandler(error); });
}

}  // namespace

std::shared_ptr<sdk::configuration::ReadWriter> InitProcess(const std::vector<std::string>& args) {
  // Before anything is written: the bytes the program writes are the bytes
  // that go out, and colour sequences show on a Windows console too
  // (virtual-terminal processing, or the console's own attributes).
  os::PrepareConsoleOutput();
  // Early, while the heap is still small: a listing's memory is its largest
  // cost after the transfer itself (see memory_advice.hpp).
  PreferHugePagesForHeap();
  // A signal that would kill a save halfway becomes a failing write (see
  // os/signals.hpp); on Windows, Ctrl-C and a closing console leave the
  // console as it was found.
  os::PrepareSignals();
  sdk::i18n::InitForStartup();
  // A configuration directory named in the environment that does not exist
  // is never read, so nothing is created there: its locale comes from the
  // system, and a command says that the directory is missing.
  const std::string missing = sdk::configuration::MissingConfigDir();
  auto host = openHostConfiguration(args);
  i18n::InitForStartup(missing.empty() ? host->Locale() : "", i18n::SystemLocaleDetector(os::Getenv));
  sdk::terminal::InitColorSupport(os::Getenv);
  // Every write to standard output is checked from the first one on.
  sdk::terminal::UseCheckedStandardOutput();
  if (!missing.empty() && !sdk::plugin::isMetadataRequest(args)) {
    sdk::plugin::configurationErrorHandler(
        Error(i18n::T("t_config_dir_missing", {{"Path", missing}}), ErrorKind::Config));
  }
  return host;
}

}  // namespace monitoring::plugin
