#include "core/tracing_transport.hpp"

#include "base/held_secrets.hpp"
#include "core/secrets.hpp"
#include "core/utilities.hpp"
#include "text/ascii.hpp"
#include "text/utf8_decode.hpp"
#include "text/visible.hpp"

namespace monitoring::core {
namespace {

std::string headerLines(const http::HeaderMap& headers) {
  std::string out;
  for (const auto& [name, values] : headers) {
    for (const auto& value : values) {
      out += text::Visible(name) + ": " + text::Visible(MaskHeaderValue(name, value)) + "\n";
    }
  }
  return out;
}

bool isCompressed(const http::HeaderMap& headers) {
  const std::string encoding = text::ToLowerAscii(http::HeaderGet(headers, "Content-Encoding"));
  return !encoding.empty() && encoding != "identity";
}

bool isBinaryType(const std::string& contentType) {
  const std::string type = text::ToLowerAscii(contentType.substr(0, contentType.find(';')));
  return type.starts_with("image/") || type.starts_with("audio/") || type.starts_with("video/") ||
         type == "application/octet-stream" || type == "application/zip" || type == "application/gzip" ||
         type == "application/pdf";
}

// Text with NUL bytes, or of which a quarter is control bytes or not UTF-8,
// is data, not worth showing; a few stray bytes are shown as escapes.
bool looksBinary(std::string_view body) {
  size_t bad = 0;
  size_t runes = 0;
  while (!body.empty()) {
    const auto rune = text::DecodeRune(body);
    ++runes;
    if (rune.valid && rune.rune == 0) return true;
    if (!rune.valid || (rune.rune < 0x20 && rune.rune != '\t' && rune.rune != '\n' && rune.rune != '\r')) ++bad;
    body.remove_prefix(rune.size);
  }
  return bad > 0 && bad * 4 >= runes;
}

// The longest prefix of at most `limit` bytes that does not end inside a
// UTF-8 sequence.
std::string_view cutAt(std::string_view body, size_t limit) {
  if (body.size() <= limit) return body;
  size_t end = limit;
  while (end > 0 && (static_cast<unsigned char>(body[end]) & 0xC0) == 0x80) --end;
  return body.substr(0, end);
}

std::string sizeText(size_t bytes) { return std::to_string(bytes) + " bytes"; }

// The body with its secrets masked, as far as the trace shows it and a
// little further. It is masked before it is cut: cut first, a secret that
// straddles the cut would lose its end, no rule would know it any more, and
// its first part would stay in clear. Only a window is masked, so that a
// large page costs no copy of itself: the masked window reaches past the cut
// by more than the longest held secret, so whatever stands in clear at the
// window's end (a secret it cuts in two) lies behind the cut.
std::string maskedBody(std::string_view body, std::string_view contentType) {
  const auto mask = [contentType](std::string_view part) { return MaskBodySecrets(contentType, part); };
  const size_t margin = kTraceBodyLimit + LongestHeldSecret();
  for (size_t window = kTraceBodyLimit + margin;; window *= 2) {
    const std::string_view part = cutAt(body, window);
    std::string masked = mask(part);
    // Masks shorten the text: a window full of them is widened until its
    // masked form still reaches past the cut by the margin.
    if (part.size() == body.size() || masked.size() >= kTraceBodyLimit + margin) return masked;
  }
}

std::string withBody(std::string head, const http::HeaderMap& headers, std::string_view body) {
  if (body.empty()) return head;
  return head + "\n" + TraceBodyText(headers, body) + "\n";
}

// Whatever reaches the trace, an exchange or a note of the retrying client,
// passes here last: the final filter of every text shown (the exact secrets
// of the run and web tokens masked wherever they stand), and what came from
// outside is made visible (a no-op for the parts made visible already; line
// breaks stay, as they lay out the trace).
std::string traceFilter(std::string_view message) { return text::VisibleLines(MaskSecrets(message)); }

}  // namespace

std::string TraceBodyText(const http::HeaderMap& headers, std::string_view body) {
  const std::string contentType = http::HeaderGet(headers, "Content-Type");
  if (isCompressed(headers)) {
    return "[" + text::ToLowerAscii(http::HeaderGet(headers, "Content-Encoding")) + "-compressed body, " + sizeText(body.size()) +
           "]";
  }
  if (isBinaryType(contentType) || looksBinary(cutAt(body, kTraceBodyLimit))) {
    return "[binary body" + (contentType.empty() ? std::string() : " (" + text::Visible(contentType) + ")") + ", " +
           sizeText(body.size()) + "]";
  }
  const std::string masked = maskedBody(body, contentType);
  const std::string_view shown = cutAt(masked, kTraceBodyLimit);
  std::string text = text::VisibleLines(shown);
  if (shown.size() < masked.size()) {
    text += "\n[body cut after " + sizeText(shown.size()) + " of " + sizeText(body.size()) + "]";
  }
  return text;
}

std::string TraceRequestText(const http::Request& request) {
  std::string head = text::Visible(request.method) + " " + text::Visible(MaskURL(request.url)) + "\n" +
                     headerLines(request.headers);
  return withBody(std::move(head), request.headers, request.body ? std::string_view(*request.body) : "");
}

std::string TraceResponseText(const http::Response& response) {
  const std::string reason = response.reasonPhrase.empty() ? http::StatusText(response.statusCode)
                                                           : response.reasonPhrase;
  std::string head = std::to_string(response.statusCode) + (reason.empty() ? "" : " " + text::Visible(reason)) +
                     "\n" + headerLines(response.headers);
  return withBody(std::move(head), response.headers, response.body);
}

HTTPTrace::HTTPTrace(std::shared_ptr<std::ostream> out, TraceHeading heading)
    : out_(std::move(out)),
      logger_(std::make_unique<SDKLogger>(CoreLine::OneLogNoDumps, LevelDebug, out_.get())),
      heading_(std::move(heading)) {
  logger_->SetFilter(&traceFilter);
}

template <class... A>
void HTTPTrace::write(std::string_view format, A&&... args) noexcept {
  try {
    std::lock_guard lock(mu_);
    if (logger_) logger_->Log(LevelDebug, format, std::forward<A>(args)...);
  } catch (...) {
    // A trace that cannot be written must not stop the request.
  }
}

void HTTPTrace::Sending(const http::Request& request) noexcept {
  try {
    write("%s\n%s\n", heading_("REQUEST:"), TraceRequestText(request));
  } catch (...) {
  }
}

void HTTPTrace::Answered(const http::Response& response, std::chrono::milliseconds elapsed) noexcept {
  try {
    write("%s\n%s\n%s %dms\n\n", heading_("RESPONSE:"), TraceResponseText(response), heading_("Elapsed:"),
          static_cast<long long>(elapsed.count()));
  } catch (...) {
  }
}

void HTTPTrace::Failed(const Error& failure, std::chrono::milliseconds elapsed) noexcept {
  try {
    write("%s\n%s\n\n%s %dms\n\n", heading_("RESPONSE:"), text::VisibleLines(MaskTokens(failure.message)),
          heading_("Elapsed:"), static_cast<long long>(elapsed.count()));
  } catch (...) {
  }
}

void HTTPTrace::Note(const std::string& text) noexcept { write("%s", text); }

void HTTPTrace::Stop() noexcept {
  try {
    std::lock_guard lock(mu_);
    logger_.reset();
    if (out_) out_->flush();
    out_.reset();
  } catch (...) {
  }
}

TracingTransport::TracingTransport(std::shared_ptr<http::Transport> inner, std::shared_ptr<HTTPTrace> trace)
    : inner_(std::move(inner)), trace_(std::move(trace)) {}

Result<http::Response> TracingTransport::Send(const http::Context& context, const http::Request& request) {
  trace_->Sending(request);
  const auto started = std::chrono::steady_clock::now();
  Result<http::Response> outcome = inner_->Send(context, request);
  const auto elapsed =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
  if (outcome) {
    trace_->Answered(*outcome, elapsed);
  } else {
    trace_->Failed(outcome.error(), elapsed);
  }
  return outcome;
}

}  // namespace monitoring::core
