#include "plugin/startup.hpp"

#include <csignal>
#include <memory>

#include "api/platform.hpp"
#include "base/memory_advice.hpp"
#include "i18n/detector.hpp"
#include "i18n/catalogue.hpp"
#include "sdk/configuration/paths.hpp"
#include "sdk/configuration/repository.hpp"
#include "sdk/i18n/tfunc.hpp"
#include "sdk/terminal/checked_output.hpp"
#include "sdk/terminal/colors.hpp"

namespace monitoring::plugin {
namespace {

// The host's Locale through a host file object of its own. A file that cannot
// be read only means the locale comes from the system; the command run
// reports the failure when it reads the file for the session.
std::string hostLocale() {
  namespace cfg = sdk::configuration;
  auto file = cfg::createNimbrelConfigFromPersistor(std::make_shared<cfg::DiskPersistor>(cfg::ConfigFilePath()),
                                                    [](const Error&) {});
  return file->read([](const cfg::QVConfigData& data) { return data.Locale; });
}

}  // namespace

void InitProcess() {
  // First, while the heap is still small: a listing's memory is its largest
  // cost after the transfer itself (see memory_advice.hpp).
  PreferHugePagesForHeap();
  // Under a file size limit (ulimit -f) a write past it would kill the
  // process with SIGXFSZ in the middle of a save, leaving the temporary file
  // that holds the tokens behind. Ignored, the write fails with EFBIG and the
  // save cleans up and reports like any other failed write.
  std::signal(SIGXFSZ, SIG_IGN);
  sdk::i18n::InitForStartup();
  i18n::InitForStartup(hostLocale(), i18n::SystemLocaleDetector(api::ProcessEnvironment));
  sdk::terminal::InitColorSupport();
  // Every write to standard output is checked from the first one on.
  sdk::terminal::UseCheckedStandardOutput();
}

}  // namespace monitoring::plugin
