#include "support/catalogues.hpp"

#include <mutex>

#include "i18n/catalogue.hpp"
#include "i18n/detector.hpp"
#include "sdk/i18n/locale_choice.hpp"

namespace monitoring::fuzz {

namespace {
// The host locale given below decides; the process environment stays out.
class EnglishDetector final : public i18n::Detector {
 public:
  std::string DetectLocale() const override { return "en_US"; }
  std::string DetectLanguage() const override { return "en"; }
};
}  // namespace

void InitCatalogues() {
  static std::once_flag once;
  std::call_once(once, [] {
    sdk::i18n::InitForStartup();
    i18n::InitForStartup("en_US", EnglishDetector());
  });
}

}  // namespace monitoring::fuzz
