#include "sdk/terminal/colors.hpp"

#include <atomic>
#include <cstdlib>
#include <utility>

#include "os/console.hpp"
#include "os/environment.hpp"
#include "sdk/terminal/console.hpp"

namespace monitoring::sdk::terminal {
namespace {

struct ColorState {
  bool terminalSupportsColors = isTerminal();
  bool errTerminalSupportsColors = isTerminalFd(os::kStandardError);
  std::string userAskedForColors;
  std::atomic<bool> colorSwitch{false};
  std::atomic<bool> errColorSwitch{false};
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
    state().errColorSwitch = ColorsEnabledOn(state().errTerminalSupportsColors);
    return true;
  }();
  (void)once;
  return state();
}

std::string_view environmentWish() {
  for (const char* name : {"CORVANCLOUD_COLOR", "NIMBREL_COLOR"}) {
    const char* value = os::Getenv(name);
    if (value != nullptr && *value != '\0') return value;
  }
  return {};
}

std::string_view variable(const char* name) {
  const char* value = os::Getenv(name);
  return value != nullptr ? std::string_view(value) : std::string_view();
}

}  // namespace

bool TerminalSupportsColors() { return state().terminalSupportsColors; }
void SetTerminalSupportsColors(bool supported) { state().terminalSupportsColors = supported; }
bool ErrTerminalSupportsColors() { return state().errTerminalSupportsColors; }
void SetErrTerminalSupportsColors(bool supported) { state().errTerminalSupportsColors = supported; }

const std::string& UserAskedForColors() { return state().userAskedForColors; }
void SetUserAskedForColors(std::string wish) { state().userAskedForColors = std::move(wish); }

bool ColorsEnabled() { return ColorsEnabledOn(state().terminalSupportsColors); }

bool ColorsEnabledOn(bool terminal) {
  const std::string_view env = environmentWish();
  // NO_COLOR is the user's standing wish for every program; only this
  // program's own variable, set to "true", outranks it.
  if (!variable("NO_COLOR").empty() && env != "true") return false;
  const std::string& user = state().userAskedForColors;
  const bool userDidNotDisableColor = env != "false" && (user != "false" || env == "true");
  const bool userEnabledColors = user == "true" || env == "true";
  // A dumb terminal shows escape sequences as garbage: it counts as no terminal.
  const bool colourTerminal = terminal && variable("TERM") != "dumb";
  return userDidNotDisableColor && (userEnabledColors || colourTerminal);
}

void InitColorSupport() {
  ColorState& s = initialisedState();
  s.colorSwitch = ColorsEnabled();
  s.errColorSwitch = ColorsEnabledOn(s.errTerminalSupportsColors);
}

bool ColorSwitch() { return initialisedState().colorSwitch; }
void SetColorSwitch(bool on) {
  initialisedState().colorSwitch = on;
  initialisedState().errColorSwitch = on;
}
bool ErrColorSwitch() { return initialisedState().errColorSwitch; }
void SetErrColorSwitch(bool on) { initialisedState().errColorSwitch = on; }

bool ColorSwitchOf(Stream stream) { return stream == Stream::Err ? ErrColorSwitch() : ColorSwitch(); }

std::string Colorize(std::string_view message, Color color) { return ColorizeWhen(ColorSwitch(), message, color); }

std::string ColorizeWhen(bool on, std::string_view message, Color color) {
  if (!on) return std::string(message);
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

std::string CommandColor(std::string_view message, Stream stream) {
  return ColorizeWhen(ColorSwitchOf(stream), message, kYellowBold);
}
std::string FailureColor(std::string_view message, Stream stream) {
  return ColorizeWhen(ColorSwitchOf(stream), message, kRedBold);
}
std::string EntityNameColor(std::string_view message, Stream stream) {
  return ColorizeWhen(ColorSwitchOf(stream), message, kCyanBold);
}
std::string PromptColor(std::string_view message, Stream stream) {
  return ColorizeWhen(ColorSwitchOf(stream), message, kCyanBold);
}

}  // namespace monitoring::sdk::terminal
