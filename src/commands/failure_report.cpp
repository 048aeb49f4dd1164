#include "commands/failure_report.hpp"

#include "http/plain_http.hpp"
#include "commands/retry_notes.hpp"
#include "http/unexpected_answer.hpp"
#include "i18n/i18n.hpp"
#include "sdk/terminal/colors.hpp"
#include "text/go_format.hpp"
#include "text/visible.hpp"

namespace monitoring::commands {

std::string FailureText(const Error& error) {
  if (const auto* refused = http::AsPlainHTTPRefusal(error)) {
    return i18n::T("t_plain_http_refused", {{"Address", refused->address}});
  }
  const auto* answer = http::AsUnexpectedAnswer(error);
  if (!answer) return error.message;
  // Host and content type come from outside: quoted, so that nothing in them
  // can pass for terminal control or another line.
  return i18n::T("t_unexpected_answer", {{"Host", text::Quote(answer->host)},
                                         {"Status", answer->status},
                                         {"ContentType", text::Quote(answer->contentType)},
                                         {"Reason", answer->reason}});
}

std::unexpected<Error> ReportFailure(sdk::terminal::UI& ui, const std::string& text, Error error) {
  // A request that failed after retries says how it ended and how often it
  // was tried, below the reason.
  if (const std::string retried = TakeRetriedFailureLine(); !retried.empty()) {
    ui.Failed("%s", text + "\n" + retried);
  } else {
    ui.Failed("%s", text);
  }
  return Fail(std::move(error));
}

std::unexpected<Error> ReportFailure(sdk::terminal::UI& ui, Error error) {
  const std::string text = FailureText(error);
  return ReportFailure(ui, text, std::move(error));
}

std::unexpected<Error> ReportListingFailure(sdk::terminal::UI& ui, Error error) {
  const std::string text = i18n::T("t_output_something_went_wrong") + " " + FailureText(error);
  return ReportFailure(ui, text, std::move(error));
}

std::unexpected<Error> ReportNoInstance(sdk::terminal::UI& ui, const std::string& name, const std::string& region) {
  // Both names are what the user typed: shown, never obeyed by the terminal.
  // The block goes to standard error: its colours are that stream's.
  using sdk::terminal::Stream;
  ui.Failed(i18n::T("t_output_no_instance_found"), sdk::terminal::EntityNameColor(text::Visible(name), Stream::Err),
            sdk::terminal::EntityNameColor(text::Visible(region), Stream::Err),
            sdk::terminal::CommandColor("corvancloud monitoring service-instances", Stream::Err));
  return Fail("no instance named " + name, ErrorKind::NotFound);
}

}  // namespace monitoring::commands
