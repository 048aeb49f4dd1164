/*
 * Holds the process-wide colour state and takes the colour decision from environment variables,
 * the user's wish and whether a stream is a terminal. colorState looks at both consoles on its
 * first call; decidedColorState also fills both switches from the process environment on its first
 * call, so the switch getters never read an undecided state. InitColorSupport later overwrites
 * both switches for a given environment, and Colorize reads the switch on every call.
 */
#include "sdk/terminal/colors.hpp"

#include <atomic>
#include <cstdlib>
#include <utility>

#include "os/console.hpp"
#include "os/environment.hpp"
#include "sdk/terminal/console.hpp"

namespace monitoring::sdk::terminal {
namespace {

// The first non-empty value wins: CORVANCLOUD_COLOR set to "" falls through to NIMBREL_COLOR.
std::string_view environmentWish(const Environment& environment) {
  for (const char* name : {"CORVANCLOUD_COLOR", "NIMBREL_COLOR"}) {
    const char* value = environment(name);
    if (value != nullptr && *value != '\0') return value;
  }
  return {};
}

// Unset maps to an empty view, so unset and empty compare alike.
std::string_view variable(const Environment& environment, const char* name) {
  const char* value = environment(name);
  return value != nullptr ? std::string_view(value) : std::string_view();
}

}  // namespace

ColorState& colorState() {
  static ColorState s{isTerminal(), isTerminalFd(os::kStandardError), {}, false, false};
  return s;
}

ColorState& decidedColorState() {
  // A program that prints colours before its start-up decided them decides
  // by the process's environment.
  static const bool once = [] {
    // Runs once per process as a function-local static initializer; later calls only return the
    // state.
    colorState().colorSwitch = ColorsEnabled(os::Getenv);
    colorState().errColorSwitch = ColorsEnabledOn(colorState().errTerminalSupportsColors, os::Getenv);
    return true;
  }();
  (void)once;
  return colorState();
}

bool ColorsEnabled(const Environment& environment) {
  return ColorsEnabledOn(colorState().terminalSupportsColors, environment);
}

bool ColorsEnabledOn(bool terminal, const Environment& environment) {
  const std::string_view env = environmentWish(environment);
  // NO_COLOR is the user's standing wish for every program; only this
  // program's own variable, set to "true", outranks it.
  if (!variable(environment, "NO_COLOR").empty() && env != "true") return false;
  const std::string& user = colorState().userAskedForColors;
  // User "false" with no variable set gives false; the variable "true" overrides it.
  const bool userDidNotDisableColor = env != "false" && (user != "false" || env == "true");
  const bool userEnabledColors = user == "true" || env == "true";
  // A dumb terminal shows escape sequences as garbage: it counts as no terminal.
  const bool colourTerminal = terminal && variable(environment, "TERM") != "dumb";
  return userDidNotDisableColor && (userEnabledColors || colourTerminal);
}

void InitColorSupport(const Environment& environment) {
  ColorState& s = decidedColorState();
  s.colorSwitch = ColorsEnabled(environment);
  s.errColorSwitch = ColorsEnabledOn(s.errTerminalSupportsColors, environment);
}

std::string Colorize(std::string_view message, Color color) { return ColorizeWhen(ColorSwitch(), message, color); }

std::string ColorizeWhen(bool on, std::string_view message, Color color) {
  if (!on) return std::string(message);
  std::string out;
  // The 7 covers ESC "[" and "m" around the attributes, plus ESC "[0m".
  out.reserve(message.size() + color.attributes.size() + 7);
  out.append("\x1b[").append(color.attributes).append("m");
  out.append(message);
  out.append("\x1b[0m");
  return out;
}

}  // namespace monitoring::sdk::terminal
