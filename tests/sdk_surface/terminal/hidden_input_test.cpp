// Password questions on a real terminal: a child process runs the prompt on
// the slave side of a pseudo-terminal (its controlling terminal) and the test
// types on the master side, as a user would.

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <iostream>
#include <string>

#include <gtest/gtest.h>

#include "sdk/terminal/colors.hpp"
#include "sdk/terminal/ui.hpp"
#include "sdk_surface/terminal/read_password.hpp"
#include "support/pty_child.hpp"

namespace monitoring::sdk::terminal {
namespace {

using namespace std::chrono_literals;
using test_support::PtyChild;

// Child: asks for a password on the terminal and reports, without showing
// the password, whether it was read right and the terminal given back.
int askPasswordChild(const std::string& expected) {
  SetColorSwitch(false);
  auto ui = NewUI(std::cin, std::cout, std::cerr, STDIN_FILENO, readPassword);
  auto password = ui->AskForPassword("Password");
  struct sigaction interrupt {};
  ::sigaction(SIGINT, nullptr, &interrupt);
  const bool ok = password && *password == expected && test_support::EchoOn(STDIN_FILENO) &&
                  interrupt.sa_handler == SIG_DFL;
  std::cout << (ok ? "RESULT:ok" : "RESULT:bad") << std::endl;
  return ok ? 0 : 3;
}

TEST(HiddenInput, ReadsWithoutEchoAndRestoresTheTerminal) {
  struct Case {
    const char* name;
    std::string keys;
    std::string expected;
  };
  const Case cases[] = {
      {"enter ends the line", "s3cret\r", "s3cret"},
      {"backspace removes the last character", "s3cX\x7fret\r", "s3cret"},
      {"backspace removes a whole multi-byte character", "s3c\xc3\xa9\x7fret\r", "s3cret"},
      {"blanks are kept", " pass word \r", " pass word "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PtyChild child([&] { return askPasswordChild(c.expected); });
    ASSERT_TRUE(child.started());
    ASSERT_TRUE(child.readUntil("Password> ")) << child.transcript();
    ASSERT_TRUE(child.waitForEcho(false));
    child.type(c.keys);
    child.readLineFrom("RESULT:");
    auto status = child.waitExit();
    ASSERT_TRUE(status);
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << child.transcript();
    // Nothing typed shows; the prompt writes the line break itself.
    EXPECT_EQ(child.transcript(), "Password> \r\nRESULT:ok\r\n");
    EXPECT_TRUE(test_support::EchoOn(child.terminal()));
  }
}

TEST(HiddenInput, InterruptOrTerminationRestoresEchoAndExitsWithTwo) {
  struct Case {
    const char* name;
    bool byKeyboard;  // Ctrl-C on the terminal, else SIGTERM from outside
  };
  const Case cases[] = {{"Ctrl-C", true}, {"termination signal", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PtyChild child([] {
      SetColorSwitch(false);
      auto ui = NewUI(std::cin, std::cout, std::cerr, STDIN_FILENO, readPassword);
      (void)ui->AskForPassword("Password");
      return 5;
    });
    ASSERT_TRUE(child.started());
    ASSERT_TRUE(child.readUntil("Password> "));
    ASSERT_TRUE(child.waitForEcho(false));
    child.type("half");
    if (c.byKeyboard) {
      child.type("\x03");
    } else {
      ::kill(child.pid(), SIGTERM);
    }
    auto status = child.waitExit();
    ASSERT_TRUE(status) << "the read did not end";
    ASSERT_TRUE(WIFEXITED(*status)) << "ended by signal " << WTERMSIG(*status);
    EXPECT_EQ(WEXITSTATUS(*status), 2);
    EXPECT_TRUE(test_support::EchoOn(child.terminal()));
    child.readToEnd(200ms);
    EXPECT_EQ(child.transcript().find("half"), std::string::npos);
  }
}

}  // namespace
}  // namespace monitoring::sdk::terminal
