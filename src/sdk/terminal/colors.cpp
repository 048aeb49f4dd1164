#include "sdk/terminal/colors.hpp"

#include <atomic>
#include <cstdlib>
#include <utility>

#include "sdk/terminal/console.hpp"

namespace monitoring::sdk::terminal {
namespace {

struct ColorState {
  bool terminalSupportsColors = isTerminal();
  std::string userAskedForColors;
  std::atomic<bool> colorSwitch{false};
};

ColorState& state() {
  static ColorState s;
  return s;
}

// The first colour decision is made with the state, on first use, so that a
// program that never prints colours never asks.
ColorState& initialisedState() {
  static const bool once = [] {
    state().colorSwitch = ColorsEnabled();
    return true;
  }();
  (void)once;
  return state();
}

std::string_view environmentWish() {
  for (const char* name : {"CORVANCLOUD_COLOR", "NIMBREL_COLOR"}) {
    const char* value = std::getenv(name);
    if (value != nullptr && *value != '\0') return value;
  }
  return {};
}

}  // namespace

bool TerminalSupportsColors() { return state().terminalSupportsColors; }
void SetTerminalSupportsColors(bool supported) { state().terminalSupportsColors = supported; }

const std::string& UserAskedForColors() { return state().userAskedForColors; }
void SetUserAskedForColors(std::string wish) { state().userAskedForColors = std::move(wish); }

bool ColorsEnabled() {
  const std::string_view env = environmentWish();
  const std::string& user = state().userAskedForColors;
  const bool userDidNotDisableColor = env != "false" && (user != "false" || env == "true");
  const bool userEnabledColors = user == "true" || env == "true";
  return userDidNotDisableColor && (userEnabledColors || state().terminalSupportsColors);
}

void InitColorSupport() { initialisedState().colorSwitch = ColorsEnabled(); }

bool ColorSwitch() { return initialisedState().colorSwitch; }
void SetColorSwitch(bool on) { initialisedState().colorSwitch = on; }

std::string Colorize(std::string_view message, Color color) {
  if (!ColorSwitch()) return std::string(message);
  std::string out;
  out.reserve(message.size() + color.attributes.size() + 7);
  out.append("\x1b[").append(color.attributes).append("m");
  out.append(message);
  out.append("\x1b[0m");
  return out;
}

std::string HeaderColor(std::string_view message) { return Colorize(message, kBold); }
std::string CommandColor(std::string_view message) { return Colorize(message, kYellowBold); }
std::string FailureColor(std::string_view message) { return Colorize(message, kRedBold); }
std::string SuccessColor(std::string_view message) { return Colorize(message, kGreenBold); }
std::string EntityNameColor(std::string_view message) { return Colorize(message, kCyanBold); }
std::string PromptColor(std::string_view message) { return Colorize(message, kCyanBold); }
std::string TableContentHeaderColor(std::string_view message) { return Colorize(message, kCyanBold); }
std::string WarningColor(std::string_view message) { return Colorize(message, kMagentaBold); }

}  // namespace monitoring::sdk::terminal
