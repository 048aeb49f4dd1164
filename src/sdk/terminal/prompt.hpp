#pragma once
// Prompts: one question on the console whose answer is converted to the type
// of a caller's variable (the destination) and stored there. The variable's
// current value is the default that an empty answer keeps.
//
//   bool sure = false;
//   auto prompt = ui.Prompt("Really?", {});
//   if (auto st = prompt.Resolve(&sure); !st) ...   // "Really? [y/N]> "
//
// A single-value prompt accepts every destination kind; a choices prompt
// (a numbered list) only a std::string.

#include <any>
#include <cstdint>
#include <functional>
#include <istream>
#include <ostream>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "base/error.hpp"
#include "sdk/terminal/colors.hpp"

namespace monitoring::sdk::terminal {

struct PromptOptions {
  bool Required = false;     // an empty answer is an error; no default shown
  bool HideInput = false;    // read without echo (passwords)
  bool HideDefault = false;  // do not show the destination's current value
  bool NoLoop = false;       // on a bad answer return the error instead of asking again
  // Extra check of a non-empty answer to a single-value prompt.
  std::function<Status(std::string_view answer)> ValidateFunc = nullptr;
};

// Reference to the caller's variable. std::any is the dynamically typed
// holder: it must hold one of the other kinds, whose rules then apply.
using Destination =
    std::variant<bool*, std::int8_t*, std::int16_t*, std::int32_t*, std::int64_t*, std::uint8_t*,
                 std::uint16_t*, std::uint32_t*, std::uint64_t*, float*, double*, std::string*,
                 std::any*>;

// The input errors; compare with IsInputError or by message.
Error ErrInputEmpty();           // "input is empty"
Error ErrInputNotNumber();       // "input is not a number"
Error ErrInputNotFloatNumber();  // "input is not a floating point number"
Error ErrInputNotBool();         // "input must be 'y', 'n', 'yes' or 'no'"
Error ErrInputOutOfRange();      // "input is out of range"
bool IsInputError(const Error& error, const Error& inputError);

// Reads one line from a terminal with echo off (a password); see
// sdk_surface/terminal/read_password.hpp.
using HiddenReader = Result<std::string> (*)(int fd);

class Prompt {
 public:
  Prompt(std::string message, std::vector<std::string> choices, PromptOptions options);

  // Asks until an answer is accepted (or once with NoLoop) and stores it.
  Status Resolve(Destination destination);

  // Where answers are read; standard input unless the UI sets its own.
  std::istream* Reader;
  // The file descriptor behind Reader, or -1 when Reader is not an operating
  // system file. Only a descriptor that is a terminal makes the reader a
  // console: answers are then not echoed and hidden input turns echo off.
  int ReaderFd;
  // Where the question, hints and echoed answers go; standard output by default.
  std::ostream* Writer;
  // Which standard stream Writer is: the marker and the hints take its
  // colour decision (a question moved to standard error takes that one's).
  Stream WriterStream = Stream::Out;
  // How hidden input is read from a console; none: such a question fails
  // rather than show what is typed.
  HiddenReader ReadHidden = nullptr;

 private:
  Status resolveSingle(const Destination& destination);
  Status resolveChoices(const Destination& destination);
  Result<std::string> singlePrompt(const Destination& destination) const;
  Result<std::string> choicesPrompt(const Destination& destination) const;
  Result<std::string> read(const std::string& question);
  void writeHint(std::string_view hint);

  std::string message_;
  std::vector<std::string> choices_;
  PromptOptions options_;
};

Prompt NewPrompt(std::string message, PromptOptions options = {});
Prompt NewChoicesPrompt(std::string message, std::vector<std::string> choices,
                        PromptOptions options = {});

// Building blocks, exposed for the UI and for tests.
Status checkDestination(const Destination& destination);
Status resolveValue(std::string_view answer, const Destination& destination);
// Reads one line byte by byte; end of input before a line break is an error
// ("EOF") and the partial line is dropped. Returns the line trimmed of white space.
Result<std::string> readLine(std::istream& reader);
// The answer to a question: readLine, or on a Windows console (console: fd
// is one) the line the console gives.
Result<std::string> readAnswer(std::istream& reader, int fd, bool console);

}  // namespace monitoring::sdk::terminal
