#include "commands/failure_text.hpp"

#include "http/unexpected_answer.hpp"
#include "i18n/i18n.hpp"
#include "text/go_format.hpp"

namespace monitoring::commands {

std::string FailureText(const Error& error) {
  const auto* answer = http::AsUnexpectedAnswer(error);
  if (!answer) return error.message;
  // Host and content type come from outside: quoted, so that nothing in them
  // can pass for terminal control or another line.
  return i18n::T("t_unexpected_answer", {{"Host", text::Quote(answer->host)},
                                         {"Status", answer->status},
                                         {"ContentType", text::Quote(answer->contentType)},
                                         {"Reason", answer->reason}});
}

}  // namespace monitoring::commands
