#include <iostream>

#include "base/held_secrets.hpp"
#include "os/console.hpp"
#include "sdk/i18n/i18n.hpp"
#include "sdk/terminal/colors.hpp"
#include "sdk/terminal/console.hpp"
#include "sdk/terminal/ui.hpp"

namespace monitoring::sdk::terminal {
namespace {

std::string fill(std::string_view format, Values values) { return text::Sprintf(format, values); }

// Say's rule: with values the format is filled, without them it is written
// as it is (a lone "%" stays a "%"). Every line the UI writes (messages,
// warnings, "OK", the failure block) passes the final filter of shown texts
// here: a service that repeats a token in its error text, or a redirect that
// carries one in its Location, must not put it on the screen or into a log
// of the run.
void writeLine(std::ostream& stream, std::string_view format, Values values) {
  if (values.empty()) {
    stream << MaskSecrets(format) << '\n';
  } else {
    stream << MaskSecrets(fill(format, values)) << '\n';
  }
  stream.flush();
}

}  // namespace

terminalUI::terminalUI(std::istream& in, std::ostream& out, std::ostream& err, int inFd, HiddenReader readHidden)
    : In(in), Out(out), ErrOut(err), inFd_(inFd), readHidden_(readHidden) {}

void terminalUI::Say(std::string_view format, Values values) { writeLine(Out, format, values); }

void terminalUI::Error(std::string_view format, Values values) { writeLine(ErrOut, format, values); }

void terminalUI::Warn(std::string_view format, Values values) {
  Say(WarningColor(fill(format, values)));
}

void terminalUI::Ok() { Say(SuccessColor(sdk::i18n::T("OK"))); }

void terminalUI::Failed(std::string_view format, Values values) {
  // The block goes to standard error, so its colours follow whether standard
  // error shows them; parts the caller coloured for standard output are
  // stripped when it does not.
  const bool coloured = ErrColorSwitch();
  Error(ColorizeWhen(coloured, sdk::i18n::T("FAILED"), kRedBold));
  if (coloured || !ColorSwitch()) {
    Error(format, values);
  } else {
    Error(Decolorize(values.empty() ? std::string(format) : fill(format, values)));
  }
  Error("");
}

std::ostream& terminalUI::Writer() { return Out; }
std::ostream& terminalUI::ErrWriter() { return ErrOut; }

std::unique_ptr<terminal::Table> terminalUI::Table(std::vector<std::string> headers) {
  return NewTable(Out, std::move(headers));
}

// A question shows what it is about (a name, an error) and passes the same
// filter as every other line.
terminal::Prompt terminalUI::Prompt(std::string message, PromptOptions options) {
  terminal::Prompt prompt = NewPrompt(MaskSecrets(message), std::move(options));
  prompt.Reader = &In;
  prompt.ReaderFd = inFd_;
  prompt.Writer = &Out;
  prompt.ReadHidden = readHidden_;
  return prompt;
}

terminal::Prompt terminalUI::ChoicesPrompt(std::string message, std::vector<std::string> choices,
                                           PromptOptions options) {
  terminal::Prompt prompt = NewChoicesPrompt(MaskSecrets(message), std::move(choices), std::move(options));
  prompt.Reader = &In;
  prompt.ReaderFd = inFd_;
  prompt.Writer = &Out;
  prompt.ReadHidden = readHidden_;
  return prompt;
}

Result<std::string> terminalUI::Ask(std::string_view format, Values values) {
  std::string answer;
  auto status = Prompt(fill(format, values), {.HideDefault = true, .NoLoop = true}).Resolve(&answer);
  if (!status) return Fail(status.error());
  return answer;
}

Result<std::string> terminalUI::AskForPassword(std::string_view format, Values values) {
  std::string answer;
  auto status = Prompt(fill(format, values), {.HideInput = true, .HideDefault = true, .NoLoop = true})
                    .Resolve(&answer);
  if (!status) return Fail(status.error());
  return answer;
}

Result<bool> terminalUI::Confirm(std::string_view format, Values values) {
  return ConfirmWithDefault(false, format, values);
}

Result<bool> terminalUI::ConfirmWithDefault(bool defaultValue, std::string_view format, Values values) {
  bool answer = defaultValue;
  auto status = Prompt(fill(format, values), {.HideDefault = true, .NoLoop = true}).Resolve(&answer);
  if (!status) return Fail(status.error());
  return answer;
}

Result<int> terminalUI::SelectOne(const std::vector<std::string>& choices, std::string_view format,
                                  Values values) {
  std::string selected;
  auto status = ChoicesPrompt(fill(format, values), choices, {.HideDefault = true}).Resolve(&selected);
  if (!status) return Fail(status.error());
  for (std::size_t i = 0; i < choices.size(); ++i) {
    if (choices[i] == selected) return static_cast<int>(i);
  }
  return -1;
}

std::unique_ptr<UI> NewUI(std::istream& in, std::ostream& out, std::ostream& err, int inFd,
                          HiddenReader readHidden) {
  return std::make_unique<terminalUI>(in, out, err, inFd, readHidden);
}

std::unique_ptr<UI> NewStdUI() { return NewUI(std::cin, Output(), ErrOutput(), os::kStandardInput); }

}  // namespace monitoring::sdk::terminal
