#pragma once
// Colours of console output: the process-wide colour decision and the
// functions that wrap a text in ANSI colour sequences.
//
// The decision (ColorsEnabled) combines the environment (CORVANCLOUD_COLOR,
// then NIMBREL_COLOR), the user's wish that the plugin sets from the host
// setting (UserAskedForColors) and whether standard output is a terminal
// (TerminalSupportsColors). InitColorSupport stores it in the colour switch,
// which every colour function reads when it runs.

#include <string>
#include <string_view>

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

// Whether standard output was a terminal when the process started.
bool TerminalSupportsColors();
void SetTerminalSupportsColors(bool supported);

// The user's colour wish ("true", "false" or anything else); empty at start.
const std::string& UserAskedForColors();
void SetUserAskedForColors(std::string wish);

// The colour decision for the current environment and state.
bool ColorsEnabled();
// Colour switch = ColorsEnabled(). Runs at start-up and again at command start.
void InitColorSupport();

// The colour switch itself; tests and callers that must force plain output
// may set it directly.
bool ColorSwitch();
void SetColorSwitch(bool on);

// Message wrapped in the colour's sequences when the switch is on, else unchanged.
std::string Colorize(std::string_view message, Color color);
// Removes every colour sequence ESC "[" [d[d][;d[d]]] ("m" | "|" | "K").
std::string Decolorize(std::string_view message);

std::string HeaderColor(std::string_view message);
std::string CommandColor(std::string_view message);
std::string FailureColor(std::string_view message);
std::string SuccessColor(std::string_view message);
std::string EntityNameColor(std::string_view message);
std::string PromptColor(std::string_view message);
std::string TableContentHeaderColor(std::string_view message);
std::string WarningColor(std::string_view message);

}  // namespace monitoring::sdk::terminal
