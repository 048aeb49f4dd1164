#pragma once
// Reading the operating system's locale.

#include <functional>
#include <string>

namespace monitoring::i18n {

class Detector {
 public:
  virtual ~Detector() = default;
  // The user's locale name as the system spells it ("de-DE", "de_DE"), or "".
  virtual std::string DetectLocale() const = 0;
  // Its language part ("de"), or "".
  virtual std::string DetectLanguage() const = 0;
};

// The language part of a locale name: the text in front of the first ".",
// cut again in front of the first "-" or "_".
std::string LanguageOfLocaleName(std::string_view name);

// Windows: the user's default locale name, else the system's (os/locale.hpp).
// Elsewhere: the first of LC_ALL, LC_MESSAGES, LANG that is set and non-empty
// decides, as POSIX orders them; when it is "C" or "POSIX" there is no user
// locale (so LC_ALL=C means English whatever LANG says). The codeset and
// modifier ("de_DE.UTF-8@euro") are not part of the locale name and are
// dropped.
class SystemLocaleDetector : public Detector {
 public:
  // Reads a variable of the process's environment (the start-up settings
  // hand it over); null when unset.
  using Lookup = std::function<const char*(const char*)>;
  // The system's own locale name, "" where it keeps none (null: the
  // operating system's, os/locale.hpp).
  using SystemName = std::function<std::string()>;
  explicit SystemLocaleDetector(Lookup environment, SystemName system = nullptr)
      : environment_(std::move(environment)), system_(std::move(system)) {}

  std::string DetectLocale() const override;
  std::string DetectLanguage() const override;

 private:
  Lookup environment_;
  SystemName system_;
};

}  // namespace monitoring::i18n
