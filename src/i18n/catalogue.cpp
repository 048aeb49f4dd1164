/*
 * Chooses the plugin's locale and binds T to it. DetermineLocale ranks the host setting, the
 * system locale and the system language; loadFromAsset adds a catalogue to the shared store;
 * InitWithLocale binds a translator only after that load succeeds. InitForStartup falls back one
 * step at a time until a load succeeds.
 */
#include "i18n/catalogue.hpp"

#include "i18n/assets.hpp"
#include "i18n/i18n.hpp"
#include "i18n/locales.hpp"
#include "sdk/i18n/translation_store.hpp"
#include "sdk/i18n/translator.hpp"
#include "utils/file_path_join.hpp"

namespace monitoring::i18n {

std::string DetermineLocale(const LocaleSource& config, const Detector& detector) {
  // A null source counts as an empty host setting, and a non-empty host value is returned without
  // being normalized or checked for support.
  if (auto host = config ? config() : std::string(); !host.empty()) return host;
  if (auto system = normalize(detector.DetectLocale()); isSupported(system)) return system;
  if (auto byLanguage = defaultLocaleForLang(detector.DetectLanguage()); !byLanguage.empty()) return byLanguage;
  return "en_US";
}

Status loadFromAsset(std::string_view locale) {
  const std::string fileName = std::string(locale) + ".all.json";
  // A path that escapes the directory leaves the name empty; Asset then fails.
  auto path = utils::FilePathJoin(ResourcePath(), fileName).value_or("");
  auto bytes = Asset(path);
  if (!bytes) return Fail(std::move(bytes.error()));
  return sdk::i18n::AddCatalogue(sdk::i18n::LocaleOfFileName(fileName), *bytes);
}

Result<sdk::i18n::TranslateFunc> InitWithLocale(std::string_view locale) {
  if (auto loaded = loadFromAsset(locale); !loaded) return Fail(std::move(loaded.error()));
  return sdk::i18n::BoundTranslator(std::string(locale));
}

std::string InitForStartup(std::string hostLocale, const Detector& detector) {
  std::string chosen = std::move(hostLocale);
  auto bound = chosen.empty() ? Fail("no host locale") : InitWithLocale(chosen);
  if (!bound) {
    // The host value gave no catalogue, so the choice starts again without it: a null source skips
    // straight to the system locale.
    chosen = DetermineLocale(nullptr, detector);
    bound = InitWithLocale(chosen);
  }
  if (!bound) {
    chosen = "en_US";
    bound = InitWithLocale(chosen);
  }
  // Only damaged embedded data gets here; T then answers with the ids.
  if (bound) SetT(std::move(*bound));
  return chosen;
}

}  // namespace monitoring::i18n
