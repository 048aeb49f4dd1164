// Questions on a real terminal, typed into a pseudo-terminal as a user would,
// and over a pipe whose writer answers once it has seen the question.

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <iostream>
#include <string>

#include <gtest/gtest.h>

#include "sdk/terminal/colors.hpp"
#include "sdk/terminal/ui.hpp"
#include "support/pty_child.hpp"

namespace monitoring::sdk::terminal {
namespace {

using test_support::PtyChild;

TEST(ConsoleInput, AnswersAreNotEchoedTwiceOnATerminal) {
  PtyChild child([] {
    SetColorSwitch(false);
    auto ui = NewUI(std::cin, std::cout, std::cerr, STDIN_FILENO);
    auto sure = ui->Confirm("Sure?");
    std::cout << (sure && *sure ? "RESULT:yes" : "RESULT:other") << std::endl;
    return 0;
  });
  ASSERT_TRUE(child.started());
  ASSERT_TRUE(child.readUntil("Sure?> "));
  child.type("yes\r");
  ASSERT_TRUE(child.readLineFrom("RESULT:"));
  ASSERT_TRUE(child.waitExit());
  // The terminal echoes the typed line once; the prompt adds nothing.
  EXPECT_EQ(child.transcript(), "Sure?> yes\r\nRESULT:yes\r\n");
}

// A "y" typed while the command was still at work, before the question
// showed, does not answer it: only what is typed after the question counts.
TEST(ConsoleInput, InputTypedBeforeTheQuestionDoesNotAnswerIt) {
  PtyChild child([] {
    SetColorSwitch(false);
    std::cout << "searching" << std::endl;
    // The work goes on until the keys typed meanwhile have arrived.
    pollfd typed{STDIN_FILENO, POLLIN, 0};
    if (::poll(&typed, 1, 5000) != 1) return 3;
    auto ui = NewUI(std::cin, std::cout, std::cerr, STDIN_FILENO);
    bool answer = false;
    auto prompt = ui->Prompt("Stop it?", {});
    auto asked = prompt.Resolve(&answer);
    std::cout << "RESULT:" << (!asked ? "failed" : answer ? "yes" : "no") << std::endl;
    return 0;
  });
  ASSERT_TRUE(child.started());
  ASSERT_TRUE(child.readUntil("searching\r\n"));
  child.type("y\r");
  ASSERT_TRUE(child.readUntil("Stop it? [y/N]> "));
  child.type("n\r");
  ASSERT_TRUE(child.readLineFrom("RESULT:"));
  ASSERT_TRUE(child.waitExit());
  EXPECT_NE(child.transcript().find("RESULT:no"), std::string::npos) << child.transcript();
}

// Ctrl-D at the question ends the input without a line break: the failure
// that follows starts on a line of its own, not behind the question.
TEST(ConsoleInput, EndOfInputAtTheQuestionEndsItsLine) {
  PtyChild child([] {
    SetColorSwitch(false);
    auto ui = NewUI(std::cin, std::cout, std::cerr, STDIN_FILENO);
    bool answer = false;
    auto asked = ui->Prompt("Stop it?", {}).Resolve(&answer);
    if (!asked) ui->Failed("%s", asked.error().message);
    return 0;
  });
  ASSERT_TRUE(child.started());
  ASSERT_TRUE(child.readUntil("Stop it? [y/N]> "));
  child.type("\x04");
  ASSERT_TRUE(child.readUntil("EOF\r\n\r\n"));
  ASSERT_TRUE(child.waitExit());
  EXPECT_EQ(child.transcript(), "Stop it? [y/N]> \r\nFAILED\r\nCould not read from input: EOF\r\n\r\n");
}

// A program built without the hidden reader never reads a password with
// echo on: the question fails at once and nothing typed is taken.
TEST(ConsoleInput, APasswordQuestionWithoutTheHiddenReaderFails) {
  PtyChild child([] {
    SetColorSwitch(false);
    auto ui = NewUI(std::cin, std::cout, std::cerr, STDIN_FILENO);
    auto password = ui->AskForPassword("Password");
    std::cout << "RESULT:" << (password ? "read" : password.error().message) << std::endl;
    return 0;
  });
  ASSERT_TRUE(child.started());
  ASSERT_TRUE(child.readLineFrom("RESULT:"));
  ASSERT_TRUE(child.waitExit());
  EXPECT_NE(child.transcript().find("RESULT:Could not read from input: this program does not read hidden input"), std::string::npos)
      << child.transcript();
  EXPECT_TRUE(test_support::EchoOn(child.terminal()));
}

// A program at the other end of a pipe that answers only once it has read
// the question (as expect does) gets the question: the prompt does not wait
// for input before it asks.
TEST(PipedInput, APipeThatAnswersAfterTheQuestionIsAsked) {
  SetColorSwitch(false);
  int in[2], out[2];
  ASSERT_EQ(::pipe(in), 0);
  ASSERT_EQ(::pipe(out), 0);
  std::cout.flush();
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::dup2(in[0], STDIN_FILENO);
    ::dup2(out[1], STDOUT_FILENO);
    ::close(in[1]);
    ::close(out[0]);
    bool answer = false;
    Prompt prompt = NewPrompt("Sure?");
    prompt.Writer = &std::cout;
    const Status asked = prompt.Resolve(&answer);
    std::cout << (asked && answer ? "|yes" : "|other") << std::endl;
    ::_exit(0);
  }
  ::close(in[0]);
  ::close(out[1]);
  std::string seen;
  char buffer[256];
  while (seen.find("> ") == std::string::npos) {
    const ssize_t n = ::read(out[0], buffer, sizeof buffer);
    if (n <= 0) break;
    seen.append(buffer, static_cast<std::size_t>(n));
  }
  ASSERT_EQ(seen, "Sure? [y/N]> ");
  ASSERT_EQ(::write(in[1], "y\n", 2), 2);
  ::close(in[1]);
  for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) > 0;) seen.append(buffer, static_cast<std::size_t>(n));
  ::close(out[0]);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_EQ(seen, "Sure? [y/N]> y\n|yes\n");
}

}  // namespace
}  // namespace monitoring::sdk::terminal
