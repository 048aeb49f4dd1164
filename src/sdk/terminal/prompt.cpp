#include "sdk/terminal/prompt.hpp"

#include <charconv>
#include <iostream>
#include <utility>

#include "sdk/i18n/i18n.hpp"
#include "sdk/terminal/colors.hpp"
#include "sdk/terminal/console.hpp"
#include "sdk/terminal/destination.hpp"

namespace monitoring::sdk::terminal {
namespace {

std::string hintFor(const Error& error) {
  if (IsInputError(error, ErrInputEmpty())) return sdk::i18n::T("Please enter value.");
  if (IsInputError(error, ErrInputNotNumber())) return sdk::i18n::T("Please enter a valid number.");
  if (IsInputError(error, ErrInputNotFloatNumber())) {
    return sdk::i18n::T("Please enter a valid floating number.");
  }
  if (IsInputError(error, ErrInputNotBool())) {
    return sdk::i18n::T("Please enter 'y', 'n', 'yes' or 'no'.");
  }
  return error.message;
}

Error readFailure(const Error& cause) {
  return Error(sdk::i18n::T("Could not read from input: ") + cause.message, ErrorKind::Io);
}

// A choice number typed by the user: 1..count, else the input error.
Result<std::size_t> choiceNumber(std::string_view answer, std::size_t count) {
  long long number = 0;
  const char* begin = answer.data();
  const char* end = begin + answer.size();
  if (!answer.empty() && answer.front() == '+' && answer.size() > 1 && answer[1] != '-') ++begin;
  auto [stop, ec] = std::from_chars(begin, end, number, 10);
  if (ec == std::errc::result_out_of_range && stop == end) return Fail(ErrInputOutOfRange());
  if (ec != std::errc() || stop != end) return Fail(ErrInputNotNumber());
  if (number < 1 || static_cast<unsigned long long>(number) > count) return Fail(ErrInputOutOfRange());
  return static_cast<std::size_t>(number);
}

}  // namespace

Prompt::Prompt(std::string message, std::vector<std::string> choices, PromptOptions options)
    : Reader(&std::cin),
      ReaderFd(0),
      Writer(&Output()),
      message_(std::move(message)),
      choices_(std::move(choices)),
      options_(std::move(options)) {}

Prompt NewPrompt(std::string message, PromptOptions options) {
  return Prompt(std::move(message), {}, std::move(options));
}

Prompt NewChoicesPrompt(std::string message, std::vector<std::string> choices, PromptOptions options) {
  return Prompt(std::move(message), std::move(choices), std::move(options));
}

Status Prompt::Resolve(Destination destination) {
  if (choices_.empty()) return resolveSingle(destination);
  return resolveChoices(destination);
}

Result<std::string> Prompt::singlePrompt(const Destination& destination) const {
  if (auto checked = checkDestination(destination); !checked) {
    return Fail(message_ + " (" + checked.error().message + ")");
  }
  if (options_.HideDefault) return message_;
  if (detail::kindOf(destination) == detail::DestinationKind::Bool) {
    if (options_.Required) return message_ + " [y/n]";
    return message_ + (detail::plainText(destination) == "true" ? " [Y/n]" : " [y/N]");
  }
  if (options_.Required) return message_;
  return message_ + " (" + detail::plainText(destination) + ")";
}

Status Prompt::resolveSingle(const Destination& destination) {
  auto question = singlePrompt(destination);
  if (!question) return Fail(question.error());
  while (true) {
    auto answer = read(*question);
    if (!answer) return Fail(readFailure(answer.error()));
    Status judged;
    if (!answer->empty()) {
      if (options_.ValidateFunc) judged = options_.ValidateFunc(*answer);
      if (judged) judged = resolveValue(*answer, destination);
    } else if (options_.Required) {
      judged = Fail(ErrInputEmpty());
    }
    if (judged) return {};
    if (options_.NoLoop) return judged;
    writeHint(hintFor(judged.error()));
  }
}

Result<std::string> Prompt::choicesPrompt(const Destination& destination) const {
  auto* text = std::get_if<std::string*>(&destination);
  if (text == nullptr || *text == nullptr) {
    return Fail(message_ + " (unsupported destination type: " + detail::typeName(destination) + ")");
  }
  std::string question = message_;
  std::size_t selected = 0;
  for (std::size_t i = 0; i < choices_.size(); ++i) {
    question += "\n" + std::to_string(i + 1) + ". " + choices_[i];
    if (choices_[i] == **text) selected = i + 1;
  }
  question += sdk::i18n::T("\nEnter a number");
  if (!options_.HideDefault && !options_.Required) {
    question += selected > 0 ? " (" + std::to_string(selected) + ")" : std::string(" ()");
  }
  return question;
}

Status Prompt::resolveChoices(const Destination& destination) {
  auto question = choicesPrompt(destination);
  if (!question) return Fail(question.error());
  std::string& target = **std::get_if<std::string*>(&destination);
  while (true) {
    auto answer = read(*question);
    if (!answer) return Fail(readFailure(answer.error()));
    Status judged;
    if (!answer->empty()) {
      auto number = choiceNumber(*answer, choices_.size());
      if (number) {
        target = choices_[*number - 1];
        return {};
      }
      judged = Fail(number.error());
    } else if (options_.Required) {
      judged = Fail(ErrInputEmpty());
    } else {
      return {};
    }
    if (options_.NoLoop) return judged;
    writeHint(sdk::i18n::T("Please enter a number between 1 to {{.Count}}.",
                           {{"Count", choices_.size()}}));
  }
}

namespace {

// Whether a reader that is not a console is at its end already (/dev/null, a
// closed pipe, a file read to its end), found out without waiting: a pipe
// whose writer answers only once it has seen the question must still see it.
bool endedAlready(std::istream& reader, int fd) {
  if (fd >= 0 && !ReadWouldNotWait(fd)) return false;
  return std::istream::traits_type::eq_int_type(reader.peek(), std::istream::traits_type::eof());
}

}  // namespace

Result<std::string> Prompt::read(const std::string& question) {
  const bool console = isTerminalFd(ReaderFd);
  // A question nobody can answer is not asked: the failure comes alone.
  if (!console && endedAlready(*Reader, ReaderFd)) return Fail(Reader->bad() ? "read error" : "EOF", ErrorKind::Io);
  // Keys pressed while the command was still at work (a "y" typed during a
  // search) are no answer to a question nobody has seen yet; what is typed
  // once it shows is.
  if (console) DiscardTypedAhead(ReaderFd);
  *Writer << question << PromptColor(">", WriterStream) << ' ';
  Writer->flush();
  Result<std::string> answer;
  if (options_.HideInput) {
    if (!console) {
      answer = readLine(*Reader);
    } else if (ReadHidden != nullptr) {
      answer = ReadHidden(ReaderFd);
    } else {
      answer = Fail("this program does not read hidden input", ErrorKind::Io);
    }
    // The typed line break was not echoed.
    *Writer << '\n';
  } else {
    answer = readAnswer(*Reader, ReaderFd, console);
    if (!console) {
      // A transcript of piped input shows the answers after their questions.
      *Writer << (answer ? *answer : std::string()) << '\n';
    } else if (!answer) {
      // Ctrl-D typed no line break: whatever comes next (the failure) starts
      // on a line of its own, not behind the question.
      *Writer << '\n';
    }
  }
  Writer->flush();
  return answer;
}

void Prompt::writeHint(std::string_view hint) {
  *Writer << FailureColor(hint, WriterStream) << '\n';
}

}  // namespace monitoring::sdk::terminal
