#pragma once
// Colours of console output: the process-wide colour decision and the
// functions that wrap a text in ANSI colour sequences.
//
// The decision (ColorsEnabled) combines the environment (CORVANCLOUD_COLOR,
// then NIMBREL_COLOR), the user's wish that the plugin sets from the host
// setting (UserAskedForColors) and whether standard output is a terminal
// (TerminalSupportsColors). Two conventions of terminal users count as well:
// NO_COLOR (any non-empty value) turns colours off unless CORVANCLOUD_COLOR
// (or NIMBREL_COLOR) is "true", and TERM=dumb means the terminal shows no
// colours, so only an explicit "true" wish turns them on.
// InitColorSupport stores the decision in the colour switch, which every
// colour function reads when it runs, and takes the same decision for
// standard error, whose failure block follows whether standard error is a
// terminal.

#include <atomic>
#include <string>
#include <string_view>
#include <utility>

#include "base/environment.hpp"

namespace monitoring::sdk::terminal {

// A colour: its SGR attribute numbers joined by ";" (for example "33;1").
struct Color {
  std::string_view attributes;
};

inline constexpr Color kBold{"1"};
inline constexpr Color kYellowBold{"33;1"};
inline constexpr Color kRedBold{"31;1"};
inline constexpr Color kGreenBold{"32;1"};
inline constexpr Color kCyanBold{"36;1"};
inline constexpr Color kMagentaBold{"35;1"};

// The process-wide colour state the functions below read and set; its
// plain getters and setters are inline.
struct ColorState {
  bool terminalSupportsColors = false;
  bool errTerminalSupportsColors = false;
  std::string userAskedForColors;
  std::atomic<bool> colorSwitch{false};
  std::atomic<bool> errColorSwitch{false};
};
// The state, with both consoles looked at on first use.
ColorState& colorState();
// The same once the first colour decision is made (on first use too, so
// that a program that never prints colours never asks).
ColorState& decidedColorState();

// Whether standard output was a terminal when the process started.
inline bool TerminalSupportsColors() { return colorState().terminalSupportsColors; }
inline void SetTerminalSupportsColors(bool supported) { colorState().terminalSupportsColors = supported; }
// Whether standard error was a terminal when the process started.
inline bool ErrTerminalSupportsColors() { return colorState().errTerminalSupportsColors; }
inline void SetErrTerminalSupportsColors(bool supported) { colorState().errTerminalSupportsColors = supported; }

// The user's colour wish ("true", "false" or anything else); empty at start.
inline const std::string& UserAskedForColors() { return colorState().userAskedForColors; }
inline void SetUserAskedForColors(std::string wish) { colorState().userAskedForColors = std::move(wish); }

// The colour decision for the environment (the process's is os::Getenv)
// and the current state.
bool ColorsEnabled(const Environment& environment);
// The same decision for a stream that is (or is not) a terminal.
bool ColorsEnabledOn(bool terminal, const Environment& environment);
// Colour switch = ColorsEnabled(), and the standard error switch the same
// decision for standard error. Runs at start-up and again at command start.
void InitColorSupport(const Environment& environment);

// The colour switch itself; tests and callers that must force plain output
// may set it directly. Setting it sets the standard error switch too.
inline bool ColorSwitch() { return decidedColorState().colorSwitch; }
inline void SetColorSwitch(bool on) {
  decidedColorState().colorSwitch = on;
  decidedColorState().errColorSwitch = on;
}
// Whether text written to standard error (the failure block) is coloured.
inline bool ErrColorSwitch() { return decidedColorState().errColorSwitch; }
inline void SetErrColorSwitch(bool on) { decidedColorState().errColorSwitch = on; }

// Message wrapped in the colour's sequences when the switch is on, else unchanged.
std::string Colorize(std::string_view message, Color color);
// The same with the switch given: for text bound for standard error.
std::string ColorizeWhen(bool on, std::string_view message, Color color);
// Removes every colour sequence ESC "[" [d[d][;d[d]]] ("m" | "|" | "K").
std::string Decolorize(std::string_view message);

// The two standard streams. Each has its own colour decision, and a text
// takes the decision of the stream it is written to: a question or a failure
// on standard error is coloured when standard error shows colours, whatever
// standard output does.
enum class Stream { Out, Err };
// ColorSwitch() for Out, ErrColorSwitch() for Err.
inline bool ColorSwitchOf(Stream stream) { return stream == Stream::Err ? ErrColorSwitch() : ColorSwitch(); }

inline std::string HeaderColor(std::string_view message) { return Colorize(message, kBold); }
inline std::string CommandColor(std::string_view message) { return Colorize(message, kYellowBold); }
inline std::string FailureColor(std::string_view message) { return Colorize(message, kRedBold); }
inline std::string SuccessColor(std::string_view message) { return Colorize(message, kGreenBold); }
inline std::string EntityNameColor(std::string_view message) { return Colorize(message, kCyanBold); }
inline std::string PromptColor(std::string_view message) { return Colorize(message, kCyanBold); }
inline std::string TableContentHeaderColor(std::string_view message) { return Colorize(message, kCyanBold); }
inline std::string WarningColor(std::string_view message) { return Colorize(message, kMagentaBold); }

// The same colours for a text bound for `stream`.
inline std::string CommandColor(std::string_view message, Stream stream) {
  return ColorizeWhen(ColorSwitchOf(stream), message, kYellowBold);
}
inline std::string FailureColor(std::string_view message, Stream stream) {
  return ColorizeWhen(ColorSwitchOf(stream), message, kRedBold);
}
inline std::string EntityNameColor(std::string_view message, Stream stream) {
  return ColorizeWhen(ColorSwitchOf(stream), message, kCyanBold);
}
inline std::string PromptColor(std::string_view message, Stream stream) {
  return ColorizeWhen(ColorSwitchOf(stream), message, kCyanBold);
}

}  // namespace monitoring::sdk::terminal
