#pragma once
// The console layer every command prints through.
//
// Messages, warnings, "OK", prompts and tables go to the UI's output stream;
// only the failure block of Failed goes to its error stream. Operations that
// take a format fill it printf-style with Go's verbs (%s %d %v %q %T %%):
//
//   ui.Say("Found %d instances in %s", count, EntityNameColor(region));
//   ui.Say("50%");                       // no values: printed literally
//   ui.Failed("%s", error.message);      // "FAILED", the message, an empty line
//   auto sure = ui.Confirm("Delete %s?", name);
//
// Every line these operations write, and the question of every prompt,
// passes MaskSecrets (base/held_secrets.hpp) last: a secret of the run that a
// service repeated in an error text never reaches the screen. Writer() and
// ErrWriter() are the raw streams, for data (tables, listings) that is the
// user's own and is written as it is.
//
// Build one over any streams with NewUI (tests capture output that way) or
// over the process's streams with NewStdUI.

#include <istream>
#include <memory>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/error.hpp"
#include "sdk/terminal/prompt.hpp"
#include "sdk/terminal/table.hpp"
#include "text/go_format.hpp"

namespace monitoring::sdk::terminal {

// The values that fill a format; empty means "no values given".
using Values = std::span<const text::FmtArg>;

namespace detail {
template <class F, class... A>
decltype(auto) withValues(F&& call, A&&... values) {
  if constexpr (sizeof...(A) == 0) {
    return call(Values{});
  } else {
    const text::FmtArg list[] = {text::FmtArg(std::forward<A>(values))...};
    return call(Values(list));
  }
}
}  // namespace detail

class UI {
 public:
  virtual ~UI() = default;

  // Each operation comes as a virtual taking the values as a span (what an
  // implementation overrides) and as a variadic convenience that forwards to it.
  virtual Result<std::string> Ask(std::string_view format, Values values) = 0;
  virtual Result<std::string> AskForPassword(std::string_view format, Values values) = 0;
  virtual terminal::Prompt ChoicesPrompt(std::string message, std::vector<std::string> choices,
                                         PromptOptions options) = 0;
  virtual Result<bool> Confirm(std::string_view format, Values values) = 0;
  virtual Result<bool> ConfirmWithDefault(bool defaultValue, std::string_view format,
                                          Values values) = 0;
  virtual void Failed(std::string_view format, Values values) = 0;
  virtual void Ok() = 0;
  virtual terminal::Prompt Prompt(std::string message, PromptOptions options) = 0;
  virtual void Say(std::string_view format, Values values) = 0;
  // The index of the chosen entry; -1 when the answer was empty.
  virtual Result<int> SelectOne(const std::vector<std::string>& choices, std::string_view format,
                                Values values) = 0;
  virtual std::unique_ptr<terminal::Table> Table(std::vector<std::string> headers) = 0;
  virtual void Warn(std::string_view format, Values values) = 0;
  virtual std::ostream& Writer() = 0;
  // The error stream (where Failed writes): reasons for scripts, not results.
  virtual std::ostream& ErrWriter() = 0;

  template <class... A>
  Result<std::string> Ask(std::string_view format, A&&... values) {
    return detail::withValues([&](Values v) { return Ask(format, v); }, std::forward<A>(values)...);
  }
  template <class... A>
  Result<std::string> AskForPassword(std::string_view format, A&&... values) {
    return detail::withValues([&](Values v) { return AskForPassword(format, v); },
                              std::forward<A>(values)...);
  }
  template <class... A>
  Result<bool> Confirm(std::string_view format, A&&... values) {
    return detail::withValues([&](Values v) { return Confirm(format, v); },
                              std::forward<A>(values)...);
  }
  template <class... A>
  Result<bool> ConfirmWithDefault(bool defaultValue, std::string_view format, A&&... values) {
    return detail::withValues([&](Values v) { return ConfirmWithDefault(defaultValue, format, v); },
                              std::forward<A>(values)...);
  }
  template <class... A>
  void Failed(std::string_view format, A&&... values) {
    detail::withValues([&](Values v) { Failed(format, v); }, std::forward<A>(values)...);
  }
  template <class... A>
  void Say(std::string_view format, A&&... values) {
    detail::withValues([&](Values v) { Say(format, v); }, std::forward<A>(values)...);
  }
  template <class... A>
  Result<int> SelectOne(const std::vector<std::string>& choices, std::string_view format,
                        A&&... values) {
    return detail::withValues([&](Values v) { return SelectOne(choices, format, v); },
                              std::forward<A>(values)...);
  }
  template <class... A>
  void Warn(std::string_view format, A&&... values) {
    detail::withValues([&](Values v) { Warn(format, v); }, std::forward<A>(values)...);
  }
};

// The console implementation over three borrowed streams.
class terminalUI : public UI {
 public:
  // inFd: the file descriptor behind in (-1 when in is not an operating
  // system file); it decides whether input is a console.
  // readHidden: how passwords are read on a console (none: such questions fail).
  terminalUI(std::istream& in, std::ostream& out, std::ostream& err, int inFd, HiddenReader readHidden = nullptr);

  using UI::Ask;
  using UI::AskForPassword;
  using UI::Confirm;
  using UI::ConfirmWithDefault;
  using UI::Failed;
  using UI::Say;
  using UI::SelectOne;
  using UI::Warn;

  Result<std::string> Ask(std::string_view format, Values values) override;
  Result<std::string> AskForPassword(std::string_view format, Values values) override;
  terminal::Prompt ChoicesPrompt(std::string message, std::vector<std::string> choices,
                                 PromptOptions options) override;
  Result<bool> Confirm(std::string_view format, Values values) override;
  Result<bool> ConfirmWithDefault(bool defaultValue, std::string_view format,
                                  Values values) override;
  void Failed(std::string_view format, Values values) override;
  void Ok() override;
  terminal::Prompt Prompt(std::string message, PromptOptions options) override;
  void Say(std::string_view format, Values values) override;
  Result<int> SelectOne(const std::vector<std::string>& choices, std::string_view format,
                        Values values) override;
  std::unique_ptr<terminal::Table> Table(std::vector<std::string> headers) override;
  void Warn(std::string_view format, Values values) override;
  std::ostream& Writer() override;
  std::ostream& ErrWriter() override;

  // Like Say, on the error stream.
  void Error(std::string_view format, Values values);
  template <class... A>
  void Error(std::string_view format, A&&... values) {
    detail::withValues([&](Values v) { Error(format, v); }, std::forward<A>(values)...);
  }

  std::istream& In;
  std::ostream& Out;
  std::ostream& ErrOut;

 private:
  int inFd_;
  HiddenReader readHidden_;
};

// A terminalUI over the given streams. Input counts as a console only when
// inFd is a terminal's file descriptor; passwords are read on it with
// readHidden (sdk_surface's readPassword), and without one AskForPassword on
// a console fails.
std::unique_ptr<UI> NewUI(std::istream& in, std::ostream& out, std::ostream& err, int inFd = -1,
                          HiddenReader readHidden = nullptr);
// A terminalUI over standard input (descriptor 0), Output() and ErrOutput().
std::unique_ptr<UI> NewStdUI();

}  // namespace monitoring::sdk::terminal
