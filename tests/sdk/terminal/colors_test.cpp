// The colour decision and the colour sequences.

#include <fcntl.h>
#include <pty.h>
#include <unistd.h>

#include <cstdio>
#include <iostream>
#include <map>
#include <sstream>

#include <gtest/gtest.h>

#include "sdk/terminal/colors.hpp"
#include "sdk/terminal/console.hpp"
#include "sdk/terminal/test_support.hpp"
#include "sdk/terminal/ui.hpp"
#include "support/map_environment.hpp"

namespace monitoring::sdk::terminal {
namespace {

using testing::ScopedColors;
using test_support::MapEnvironment;

// Points standard output at a fresh pseudo-terminal or pipe while the
// console test runs, then puts the real standard output back.
bool consoleTestWithStdoutOn(bool terminal) {
  // Both the C++ stream and C stdio are flushed before descriptor 1 is swapped, so nothing already
  // buffered lands on the pseudo-terminal or pipe.
  std::cout.flush();
  std::fflush(stdout);
  // A copy of the real standard output, put back with dup2 after the check.
  int keep = ::dup(STDOUT_FILENO);
  int a = -1;
  int b = -1;
  if (terminal) {
    // openpty gives a terminal whose second end becomes standard output; in the other branch, a
    // pipe's write end takes that place for the redirected case.
    EXPECT_EQ(::openpty(&a, &b, nullptr, nullptr, nullptr), 0);
  } else {
    int fds[2];
    EXPECT_EQ(::pipe(fds), 0);
    a = fds[0];
    b = fds[1];
  }
  ::dup2(b, STDOUT_FILENO);
  // isTerminal looks at descriptor 1 while it points at the new end.
  const bool result = isTerminal();
  ::dup2(keep, STDOUT_FILENO);
  ::close(keep);
  ::close(a);
  ::close(b);
  return result;
}

// The rows show this order. An exact "true" or "false" in the first colour variable decides, else
// one in the second. Then a non-empty NO_COLOR gives plain output, then the host setting counts,
// then TERM=dumb gives plain. Otherwise colour follows the console. Values such as TRUE, 1 or
// empty are no wish at all.
TEST(ColorDecision, FollowsEnvironmentThenHostSettingThenConsole) {
  struct Case {
    const char* name;
    const char* corvancloudColor;
    const char* nimbrelColor;
    const char* hostSetting;
    const char* noColor;  // NO_COLOR
    const char* term;     // TERM
    bool terminal;
    bool expected;
  };
  const Case cases[] = {
      {"environment false beats host true on a console", "false", nullptr, "true", nullptr, nullptr, true, false},
      {"environment false beats a later true", "false", "true", "", nullptr, nullptr, true, false},
      {"second variable true reaches a redirected output", "", "true", "", nullptr, nullptr, false, true},
      {"environment true beats host false", "true", nullptr, "false", nullptr, nullptr, false, true},
      {"host true colours a redirected output", nullptr, nullptr, "true", nullptr, nullptr, false, true},
      {"host false keeps a console plain", nullptr, nullptr, "false", nullptr, nullptr, true, false},
      {"no wish on a console: colours", nullptr, nullptr, "", nullptr, nullptr, true, true},
      {"no wish redirected: plain", nullptr, nullptr, "", nullptr, nullptr, false, false},
      {"TRUE is no wish: console", "TRUE", nullptr, "TRUE", nullptr, nullptr, true, true},
      {"TRUE is no wish: redirected", "TRUE", nullptr, "TRUE", nullptr, nullptr, false, false},
      {"1 is no wish: redirected", "1", nullptr, "", nullptr, nullptr, false, false},
      {"NO_COLOR keeps a console plain", nullptr, nullptr, "", "1", nullptr, true, false},
      {"NO_COLOR beats the host's true", nullptr, nullptr, "true", "yes", nullptr, false, false},
      {"the partner variable's true beats NO_COLOR", "", "true", "", "1", nullptr, false, true},
      {"NO_COLOR beats a console", nullptr, nullptr, "", "1", "xterm", true, false},
      {"environment true beats NO_COLOR", "true", nullptr, "", "1", nullptr, false, true},
      {"empty NO_COLOR counts as unset", nullptr, nullptr, "", "", nullptr, true, true},
      {"dumb terminal: plain", nullptr, nullptr, "", nullptr, "dumb", true, false},
      {"dumb terminal: an explicit wish still colours", nullptr, nullptr, "true", nullptr, "dumb", true, true},
      {"another TERM on a console: colours", nullptr, nullptr, "", nullptr, "xterm-256color", true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedColors restore(false);
    std::map<std::string, std::string, std::less<>> variables;
    // Only non-null values become variables, so nullptr means unset while "" is a variable that is
    // set but empty.
    for (const auto& [name, value] : {std::pair{"CORVANCLOUD_COLOR", c.corvancloudColor},
                                      {"NIMBREL_COLOR", c.nimbrelColor}, {"NO_COLOR", c.noColor}, {"TERM", c.term}}) {
      if (value != nullptr) variables[name] = value;
    }
    const Environment environment = MapEnvironment(std::move(variables));
    // The console flag comes from a real check over a pseudo-terminal or pipe, and the assertion
    // confirms that check gave what the row asks.
    SetTerminalSupportsColors(consoleTestWithStdoutOn(c.terminal));
    ASSERT_EQ(TerminalSupportsColors(), c.terminal);
    SetUserAskedForColors(c.hostSetting);

    EXPECT_EQ(ColorsEnabled(environment), c.expected);
    // After InitColorSupport, the switch follows the decision, seen in whether SuccessColor wraps
    // OK in 32;1.
    InitColorSupport(environment);
    EXPECT_EQ(SuccessColor("OK"), c.expected ? "\x1b[32;1mOK\x1b[0m" : "OK");
  }
}

// FAILED is coloured only when standard error is a terminal. In both rows boom reaches standard
// error plain. With only standard error on a terminal, EntityNameColor returns it uncoloured. With
// only standard output on one, the entity was coloured, yet it appears without colour on standard
// error.
TEST(ColorDecision, StandardErrorFollowsItsOwnTerminal) {
  struct Case {
    const char* name;
    bool outTerminal;
    bool errTerminal;
    std::string expectedErr;
  };
  const Case cases[] = {
      {"only standard error on a terminal", false, true, "\x1b[31;1mFAILED\x1b[0m\nboom\n\n"},
      {"only standard output on a terminal", true, false, "FAILED\nboom\n\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedColors restore(false);
    // Standard error's own flag is put back at the end of each row.
    const bool errBefore = ErrTerminalSupportsColors();
    testing::ScopedCatalogue catalogue;
    SetTerminalSupportsColors(c.outTerminal);
    SetErrTerminalSupportsColors(c.errTerminal);
    SetUserAskedForColors("");
    InitColorSupport(MapEnvironment({}));
    std::istringstream in;
    std::ostringstream out, err;
    terminalUI ui(in, out, err, -1);
    // The caller coloured the entity for standard output.
    ui.Failed("%s", EntityNameColor("boom"));
    EXPECT_EQ(ErrColorSwitch(), c.errTerminal);
    EXPECT_EQ(err.str(), c.expectedErr);
    SetErrTerminalSupportsColors(errBefore);
  }
}

// While the switch is on, each colour function wraps its text in an escape, [, its attributes and
// m, closed by the reset sequence. Decolorize takes both away again.
TEST(ColorFunctions, WrapInTheirAttributesOnlyWhileTheSwitchIsOn) {
  struct Case {
    const char* name;
    std::string (*color)(std::string_view);
    const char* attributes;
  };
  const Case cases[] = {
      {"header", HeaderColor, "1"},        {"command", CommandColor, "33;1"},
      {"failure", FailureColor, "31;1"},   {"success", SuccessColor, "32;1"},
      {"entity", EntityNameColor, "36;1"}, {"prompt", PromptColor, "36;1"},
      {"table", TableContentHeaderColor, "36;1"}, {"warning", WarningColor, "35;1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    {
      ScopedColors on(true);
      EXPECT_EQ(c.color("abc"), std::string("\x1b[") + c.attributes + "mabc\x1b[0m");
      EXPECT_EQ(Decolorize(c.color("abc")), "abc");
    }
    ScopedColors off(false);
    EXPECT_EQ(c.color("abc"), "abc");
  }
}

// Colour is applied when the function is called, so switching it off later leaves already coloured
// text as it was.
TEST(ColorFunctions, TextColouredEarlierKeepsItsForm) {
  ScopedColors on(true);
  const std::string coloured = EntityNameColor("name");
  SetColorSwitch(false);
  EXPECT_EQ(coloured, "\x1b[36;1mname\x1b[0m");
  EXPECT_EQ(EntityNameColor("name"), "name");
}

// Removed sequences are an escape and [ followed by up to two numbers of one or two digits, joined
// by ; and ending in m, K or |. A three-digit number, a third number, a bare ; or another final
// letter leaves the text as it was. With two escapes in a row, only the second begins a sequence,
// so the first one stays.
TEST(Decolorize, RemovesOnlyColourSequences) {
  struct Case {
    const char* name;
    std::string input;
    std::string expected;
  };
  const Case cases[] = {
      {"plain text", "plain", "plain"},
      {"reset and attributes", "\x1b[0ma\x1b[36;1mb\x1b[0m", "ab"},
      {"no attributes", "a\x1b[mb", "ab"},
      {"erase line", "a\x1b[Kb", "ab"},
      {"bar terminator", "a\x1b[1|b", "ab"},
      {"two-digit pair", "\x1b[38;52mx", "x"},
      {"three digits stay", "\x1b[123mx", "\x1b[123mx"},
      {"three attributes stay", "\x1b[1;2;3mx", "\x1b[1;2;3mx"},
      {"semicolon without digits stays", "\x1b[1;mx", "\x1b[1;mx"},
      {"lone escape stays", "a\x1b", "a\x1b"},
      {"escape before a sequence", "\x1b\x1b[1mx", "\x1bx"},
      {"other final letter stays", "\x1b[2Jx", "\x1b[2Jx"},
      {"multi-byte text kept", "\x1b[1m日本\x1b[0m", "日本"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Decolorize(c.input), c.expected);
  }
}

}  // namespace
}  // namespace monitoring::sdk::terminal
