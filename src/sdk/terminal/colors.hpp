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
// Whether standard error was a terminal when the process started.
bool ErrTerminalSupportsColors();
void SetErrTerminalSupportsColors(bool supported);

// The user's colour wish ("true", "false" or anything else); empty at start.
const std::string& UserAskedForColors();
void SetUserAskedForColors(std::string wish);

// The colour decision for the current environment and state.
bool ColorsEnabled();
// The same decision for a stream that is (or is not) a terminal.
bool ColorsEnabledOn(bool terminal);
// Colour switch = ColorsEnabled(), and the standard error switch the same
// decision for standard error. Runs at start-up and again at command start.
void InitColorSupport();

// The colour switch itself; tests and callers that must force plain output
// may set it directly. Setting it sets the standard error switch too.
bool ColorSwitch();
void SetColorSwitch(bool on);
// Whether text written to standard error (the failure block) is coloured.
bool ErrColorSwitch();
void SetErrColorSwitch(bool on);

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
bool ColorSwitchOf(Stream stream);

std::string HeaderColor(std::string_view message);
std::string CommandColor(std::string_view message);
std::string FailureColor(std::string_view message);
std::string SuccessColor(std::string_view message);
std::string EntityNameColor(std::string_view message);
std::string PromptColor(std::string_view message);
std::string TableContentHeaderColor(std::string_view message);
std::string WarningColor(std::string_view message);

// The same colours for a text bound for `stream`.
std::string CommandColor(std::string_view message, Stream stream);
std::string FailureColor(std::string_view message, Stream stream);
std::string EntityNameColor(std::string_view message, Stream stream);
std::string PromptColor(std::string_view message, Stream stream);

}  // namespace monitoring::sdk::terminal
