// CurlTransport: one easy handle per request over the shared connection cache.
#include "http/curl_transport.hpp"

#include <curl/curl.h>
#include <libdeflate.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

#include "base/memory_advice.hpp"
#include "http/curl_share.hpp"
#include "http/plain_http.hpp"
#include "text/visible.hpp"

namespace monitoring::http {
namespace {


struct EasyDeleter {
  void operator()(CURL* h) const { curl_easy_cleanup(h); }
};
struct ListDeleter {
  void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};
struct UrlDeleter {
  void operator()(CURLU* u) const { curl_url_cleanup(u); }
};
using EasyHandle = std::unique_ptr<CURL, EasyDeleter>;
using HeaderList = std::unique_ptr<curl_slist, ListDeleter>;

// Why a callback stopped the transfer. Callbacks run inside libcurl's C
// frames, so they never let an exception out: they record what happened
// here and return the value that makes libcurl abort.
enum class Stop { None, Cancelled, TooLarge, OutOfMemory, CallbackFailed };

// What the callbacks fill while a transfer runs.
struct Transfer {
  const Context* context = nullptr;
  Response response;
  std::size_t maxBody = kMaxResponseBytes;
  std::size_t bodyReady = 0;  // how far the body's room is made ready
  Stop stop = Stop::None;
  // gzip was asked for; whether the answer came in it (and how many times
  // over) is known at its first body byte (`encodingKnown`), and then its
  // bytes are kept as they came in `compressed`, to be decoded whole once
  // they are all there.
  bool askedGzip = false;
  bool encodingKnown = false;
  int gzipLayers = 0;
  std::string compressed;
};

// Bodies up to this size grow geometrically; copying them as they grow
// costs little.
constexpr std::size_t kSmallBody = std::size_t{1} << 20;
// Room made ready ahead of the text at a time, at least.
constexpr std::size_t kReadyAhead = std::size_t{4} << 20;

// Makes room for `needed` bytes of the body (plus kBodyPadding for the
// readers). A BodyRoom's kept room is taken at once. A large body is never
// copied to grow: once it passes kSmallBody it moves, once, into room for the
// whole limit. That room is
// only address space; its pages are made ready ahead of the text as it
// arrives (`ready` marks how far), a quarter of the text so far (at least
// kReadyAhead) at a time and never past the room, so that the memory a body
// takes stays within the limit, where growing by copies took up to one and a
// half times it.
// Where the system will not give the address space (a very large limit),
// the body grows by copies as small ones do.
// `ahead`: whether to make room ready ahead of `needed` (a text arriving
// piece by piece) or only up to it (a text of known size).
void Reserve(std::string& body, std::size_t needed, std::size_t limit, std::size_t& ready, bool ahead = true) {
  const std::size_t room = limit <= SIZE_MAX - kBodyPadding ? limit + kBodyPadding : SIZE_MAX;
  if (needed + kBodyPadding > body.capacity()) {
    std::string grown;
    std::size_t grownReady = 0;
    // The room of an earlier body of the same listing, when one is kept,
    // from the first byte on: its pages are already backed.
    bool whole = BodyRoom::Take(room, grown, grownReady);
    if (!whole && needed > kSmallBody) {
      try {
        grown.reserve(room);
        whole = true;
      } catch (const std::bad_alloc&) {
      } catch (const std::length_error&) {
      }
    }
    if (!whole) grown.reserve(std::min(std::max(needed + kBodyPadding, body.capacity() * 2), room));
    grown.append(body);
    body.swap(grown);
    ready = std::max(body.size(), grownReady);
  }
  if (needed > ready) {
    const std::size_t until = std::min(body.capacity(), ahead ? needed + std::max(kReadyAhead, needed / 4) : needed);
    PrepareLargeRoom(body.data(), ready, until);
    ready = until;
  }
}

// Runs a callback's work so that nothing is thrown into libcurl's C frames:
// a failure stops the transfer (by answering 0) and is kept for the Error.
template <class Work>
size_t Guarded(Transfer* transfer, size_t n, Work&& work) noexcept {
  try {
    work();
  } catch (const std::bad_alloc&) {
    transfer->stop = Stop::OutOfMemory;
    return 0;
  } catch (...) {
    transfer->stop = Stop::CallbackFailed;
    return 0;
  }
  return n;
}

std::string_view Trim(std::string_view s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  return s;
}

// More codings than any sender needs; a longer chain is refused, as other
// clients refuse it.
constexpr int kMaxCodings = 5;

// How many times over the answer is in gzip, from its Content-Encoding
// values (codings applied in the order listed, over one or more headers;
// "gzip" and its old name "x-gzip" in any case, "identity" changing
// nothing). Zero when none is, or when another coding is among them: such an
// answer is handed over as it came, its header kept. -1 for a chain longer
// than kMaxCodings.
int GzipLayers(const HeaderMap& headers) {
  int layers = 0;
  for (const std::string& value : HeaderValues(headers, "Content-Encoding")) {
    std::size_t start = 0;
    while (start <= value.size()) {
      std::size_t comma = value.find(',', start);
      if (comma == std::string::npos) comma = value.size();
      const std::string_view coding = Trim(std::string_view(value).substr(start, comma - start));
      start = comma + 1;
      auto is = [&](std::string_view name) {
        return coding.size() == name.size() &&
               std::equal(coding.begin(), coding.end(), name.begin(),
                          [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) == b; });
      };
      if (coding.empty() || is("identity")) continue;
      if (!is("gzip") && !is("x-gzip")) return 0;
      if (++layers > kMaxCodings) return -1;
    }
  }
  return layers;
}

// The BodyRoom in force, innermost first; guarded by roomMutex.
std::mutex roomMutex;
BodyRoom* currentRoom = nullptr;


size_t OnBody(char* data, size_t size, size_t count, void* user) noexcept {
  auto* transfer = static_cast<Transfer*>(user);
  const size_t n = size * count;
  if (!transfer->encodingKnown) {
    transfer->encodingKnown = true;
    if (transfer->askedGzip) transfer->gzipLayers = GzipLayers(transfer->response.headers);
  }
  if (transfer->gzipLayers != 0) {
    // What arrives compressed is bounded by the limit too; the limit of the
    // decoded text holds when it is decoded.
    std::string& compressed = transfer->compressed;
    if (n > transfer->maxBody - compressed.size()) {
      transfer->stop = Stop::TooLarge;
      return 0;
    }
    return Guarded(transfer, n, [&] { compressed.append(data, n); });
  }
  std::string& body = transfer->response.body;
  // The data arrive decompressed, so the limit holds for what is kept in
  // memory whatever the encoding on the wire.
  if (n > transfer->maxBody - body.size()) {
    transfer->stop = Stop::TooLarge;
    return 0;
  }
  return Guarded(transfer, n, [&] {
    Reserve(body, body.size() + n, transfer->maxBody, transfer->bodyReady);
    body.append(data, n);
  });
}


// "HTTP/1.1 404 Not Found": a new response starts (after a redirect or an
// interim answer the earlier headers are dropped).
void OnStatusLine(std::string_view line, Response& response) {
  response.headers.clear();
  response.reasonPhrase.clear();
  auto first = line.find(' ');
  if (first == std::string_view::npos) return;
  auto rest = line.substr(first + 1);
  auto second = rest.find(' ');
  response.statusCode = std::atoi(std::string(rest.substr(0, second)).c_str());
  if (second != std::string_view::npos) response.reasonPhrase = std::string(Trim(rest.substr(second + 1)));
}

void ReadHeaderLine(std::string_view line, Response& response) {
  if (line.starts_with("HTTP/")) {
    OnStatusLine(Trim(line), response);
  } else if (auto colon = line.find(':'); colon != std::string_view::npos) {
    HeaderAdd(response.headers, CanonicalHeaderKey(Trim(line.substr(0, colon))),
              std::string(Trim(line.substr(colon + 1))));
  }
}

size_t OnHeader(char* data, size_t size, size_t count, void* user) noexcept {
  auto* transfer = static_cast<Transfer*>(user);
  return Guarded(transfer, size * count,
                 [&] { ReadHeaderLine(std::string_view(data, size * count), transfer->response); });
}

int OnProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) noexcept {
  auto* transfer = static_cast<Transfer*>(user);
  if (transfer->context && transfer->context->Cancelled()) {
    transfer->stop = Stop::Cancelled;
    return 1;
  }
  return 0;
}

bool HasHeader(const HeaderMap& headers, std::string_view name) {
  return !HeaderValues(headers, name).empty();
}

// Every value as its own line. libcurl adds Accept, Content-Type (for a body)
// and Expect on its own; those are blanked unless the caller set them, so the
// wire carries only what the request says.
HeaderList BuildHeaderList(const Request& request, bool askGzip, bool& complete) {
  curl_slist* list = nullptr;
  complete = true;
  auto append = [&list, &complete](const std::string& line) {
    if (auto* grown = curl_slist_append(list, line.c_str())) {
      list = grown;
    } else {
      complete = false;
    }
  };
  for (const auto& [name, values] : request.headers) {
    for (const auto& value : values) append(value.empty() ? name + ";" : name + ": " + value);
  }
  if (askGzip) append("Accept-Encoding: gzip");
  if (!HasHeader(request.headers, "Accept")) append("Accept:");
  if (!HasHeader(request.headers, "Content-Type")) append("Content-Type:");
  if (!HasHeader(request.headers, "Expect")) append("Expect:");
  return HeaderList(list);
}

std::string HostOf(const std::string& url) {
  std::unique_ptr<CURLU, UrlDeleter> parsed(curl_url());
  char* host = nullptr;
  if (!parsed || curl_url_set(parsed.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK ||
      curl_url_get(parsed.get(), CURLUPART_HOST, &host, 0) != CURLUE_OK) {
    return url;
  }
  std::string out(host);
  curl_free(host);
  return out;
}

void SetMethodAndBody(CURL* h, const Request& request) {
  const std::string& method = request.method;
  if (method == "HEAD") {
    curl_easy_setopt(h, CURLOPT_NOBODY, 1L);
  } else if (method != "GET" || request.body) {
    curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, method.c_str());
  }
  if (request.body) {
    curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body->size()));
    curl_easy_setopt(h, CURLOPT_POSTFIELDS, request.body->data());
  } else if (method == "POST" || method == "PUT" || method == "PATCH") {
    curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(0));
    curl_easy_setopt(h, CURLOPT_POSTFIELDS, "");
  }
}

void SetTrust(CURL* h, const TransportOptions& options) {
  if (options.insecureSkipVerify) {
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 0L);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 0L);
    return;
  }
  // The system store stays in force through the other of the two settings.
  if (!options.caFile.empty()) curl_easy_setopt(h, CURLOPT_CAINFO, options.caFile.c_str());
  if (!options.caDir.empty()) curl_easy_setopt(h, CURLOPT_CAPATH, options.caDir.c_str());
}

std::chrono::milliseconds EffectiveLimit(const TransportOptions& options, const Context& context,
                                         bool& contextDecides) {
  std::chrono::milliseconds limit = options.overallTimeout.count() > 0 ? options.overallTimeout
                                                                       : kDefaultOverallTimeout;
  contextDecides = false;
  if (context.Deadline()) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(*context.Deadline() -
                                                                      std::chrono::steady_clock::now());
    if (left < limit) {
      limit = std::max(left, std::chrono::milliseconds(1));
      contextDecides = true;
    }
  }
  return limit;
}

void SetConnection(CURL* h, const TransportOptions& options, std::chrono::milliseconds limit) {
  curl_easy_setopt(h, CURLOPT_SHARE, detail::SharedCache());
  curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, static_cast<long>(limit.count()));
  auto connect = std::chrono::milliseconds(options.connectTimeout + options.tlsHandshakeTimeout);
  curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(connect.count()));
  curl_easy_setopt(h, CURLOPT_TCP_KEEPALIVE, 1L);
  curl_easy_setopt(h, CURLOPT_TCP_KEEPIDLE, static_cast<long>(options.keepAlive.count()));
  curl_easy_setopt(h, CURLOPT_TCP_KEEPINTVL, static_cast<long>(options.keepAlive.count()));
  curl_easy_setopt(h, CURLOPT_MAXCONNECTS, options.maxIdleConnections);
  curl_easy_setopt(h, CURLOPT_MAXAGE_CONN, static_cast<long>(options.idleConnectionTimeout.count()));
  curl_easy_setopt(h, CURLOPT_EXPECT_100_TIMEOUT_MS, 1000L);
}

// A byte that must not stand in a header: a line break would end the header
// and start another one of the sender's choosing, and the other controls
// have no business in a name or a value either.
bool IsControl(unsigned char c) { return c < 0x20 || c == 0x7F; }

// Header values come from outside too (stored tokens, a token service's
// answer, instance ids): one holding a control character is refused instead
// of being sent, and the error never repeats the value, which may be secret.
Status CheckHeaders(const HeaderMap& headers) {
  for (const auto& [name, values] : headers) {
    bool badName = name.empty() || std::any_of(name.begin(), name.end(), [](unsigned char c) {
                     return IsControl(c) || c == ':' || c == ' ';
                   });
    if (badName) {
      return Fail("the header name \"" + text::Visible(name) + "\" is not valid; the request was not sent",
                  ErrorKind::Validation, FailureCause::HeaderRefused);
    }
    for (const auto& value : values) {
      if (std::any_of(value.begin(), value.end(), [](unsigned char c) { return IsControl(c); })) {
        return Fail("the value of the header " + name + " holds a control character; the request was not sent",
                    ErrorKind::Validation, FailureCause::HeaderRefused);
      }
    }
  }
  return {};
}

// The platform's services never redirect, and following one would carry the
// request (its bearer token, the refresh token in a token request's body) to
// wherever the answer points, so a 3xx answer is a failure of its own.
Error RedirectError(const Request& request, const Response& response) {
  std::string status = std::to_string(response.statusCode);
  std::string reason = response.reasonPhrase.empty() ? StatusText(response.statusCode) : response.reasonPhrase;
  if (!reason.empty()) status += " " + reason;
  std::string location = HeaderGet(response.headers, "Location");
  std::string text = "the server " + HostOf(request.url) + " answered " + text::Visible(status);
  text += location.empty() ? std::string(" without a Location")
                           : " with a redirect to \"" + text::Visible(location) + "\"";
  text += "; redirects are not followed";
  return Error(std::move(text), ErrorKind::Network, FailureCause::Redirected);
}

Error StopError(Stop stop, const Request& request, std::size_t maxBody, bool limitIsSetting) {
  switch (stop) {
    case Stop::TooLarge:
      return Error("the answer of " + HostOf(request.url) + " is larger than the limit of " + std::to_string(maxBody) +
                       (limitIsSetting ? " bytes (MONITORING_MAX_RESPONSE_BYTES)" : " bytes") +
                       "; the transfer was stopped",
                   ErrorKind::Network, FailureCause::ResponseTooLarge);
    case Stop::OutOfMemory:
      return Error("not enough memory for the answer of " + HostOf(request.url), ErrorKind::Network);
    case Stop::Cancelled:
      return Error("context canceled", ErrorKind::Canceled);
    default:
      return Error("reading the answer of " + HostOf(request.url) + " failed", ErrorKind::Network);
  }
}

FailureCause CauseOfCode(CURLcode code) {
  switch (code) {
    case CURLE_TOO_MANY_REDIRECTS: return FailureCause::TooManyRedirects;
    case CURLE_UNSUPPORTED_PROTOCOL: return FailureCause::UnsupportedScheme;
    case CURLE_PEER_FAILED_VERIFICATION: return FailureCause::UntrustedAuthority;
    default: return FailureCause::Other;
  }
}

Error TransferError(CURLcode code, const char* buffer, const Request& request,
                    std::chrono::milliseconds limit, bool contextDecides, bool answered) {
  std::string text = text::Visible(buffer[0] ? buffer : curl_easy_strerror(code));
  FailureCause cause = CauseOfCode(code);
  if (code == CURLE_OPERATION_TIMEDOUT) {
    if (contextDecides) return Error("context deadline exceeded", ErrorKind::Timeout, cause);
    return RequestTimedOut(request.url, limit);
  }
  // Reads may be sent again when nothing came back; a broken answer may not.
  if (cause == FailureCause::Other && !answered) cause = FailureCause::NoAnswer;
  if (code == CURLE_PEER_FAILED_VERIFICATION) return Error(text, ErrorKind::Certificate, cause);
  return Error(text, ErrorKind::Network, cause);
}

struct DecompressorDeleter {
  void operator()(libdeflate_decompressor* d) const { libdeflate_free_decompressor(d); }
};

// Whether a gzip member starts here.
bool GzipMemberAt(const unsigned char* in, std::size_t left) { return left >= 2 && in[0] == 0x1f && in[1] == 0x8b; }

// The decoded text of a gzip answer, into the body's room as a text that
// arrived as it is would take it. Decoding a whole answer at once costs a
// fraction of decoding it piece by piece as it arrives, its checksum
// included. Members that follow the first one are decoded too; bytes after
// the last one that start no member are ignored, as other clients do.
// False with Stop::TooLarge when the text is longer than the limit, with no
// stop when the bytes are not gzip.
bool DecodeGzip(Transfer& transfer, const std::string& compressed) {
  std::string& body = transfer.response.body;
  const auto* in = reinterpret_cast<const unsigned char*>(compressed.data());
  std::size_t left = compressed.size();
  if (left == 0) return true;
  std::unique_ptr<libdeflate_decompressor, DecompressorDeleter> decoder(libdeflate_alloc_decompressor());
  if (!decoder) {
    transfer.stop = Stop::OutOfMemory;
    return false;
  }
  // A member ends with the size of its text (modulo 4 GiB): only a hint of
  // how much room to make ready, since the sender chose it.
  const unsigned char* tail = in + left - std::min<std::size_t>(left, 4);
  std::size_t hint = 0;
  for (int i = static_cast<int>(in + left - tail) - 1; i >= 0; --i) hint = hint << 8 | tail[i];
  try {
    Reserve(body, std::min(std::max<std::size_t>(hint, 1), transfer.maxBody), transfer.maxBody, transfer.bodyReady,
            /*ahead=*/false);
    bool first = true;
    while (left > 0 && (first || GzipMemberAt(in, left))) {
      const std::size_t room = std::min(transfer.maxBody, body.capacity() - kBodyPadding) - body.size();
      std::size_t used = 0;
      std::size_t written = 0;
      libdeflate_result result = LIBDEFLATE_SUCCESS;
      // Within the capacity, so the text is never moved (and the size handed
      // to the operation is the one asked for).
      const std::size_t before = body.size();
      body.resize_and_overwrite(before + room, [&](char* data, std::size_t) {
        result = libdeflate_gzip_decompress_ex(decoder.get(), in, left, data + before, room, &used, &written);
        return before + (result == LIBDEFLATE_SUCCESS ? written : 0);
      });
      if (result == LIBDEFLATE_INSUFFICIENT_SPACE) {
        // Past the room made for it: the whole limit once, then too large.
        if (body.size() + room >= transfer.maxBody) {
          transfer.stop = Stop::TooLarge;
          return false;
        }
        Reserve(body, transfer.maxBody, transfer.maxBody, transfer.bodyReady, /*ahead=*/false);
        continue;
      }
      if (result != LIBDEFLATE_SUCCESS) return false;
      in += used;
      left -= used;
      first = false;
    }
  } catch (const std::bad_alloc&) {
    transfer.stop = Stop::OutOfMemory;
    return false;
  } catch (const std::length_error&) {
    transfer.stop = Stop::OutOfMemory;
    return false;
  }
  return true;
}

// Like a browser-style client, gzip is asked for when the caller did not
// choose an encoding and the decoded body is handed back without the
// encoding headers that no longer describe it.
void DropDecodedEncoding(Response& response) {
  response.headers.erase("Content-Encoding");
  response.headers.erase("Content-Length");
}

}  // namespace

BodyRoom::BodyRoom() {
  std::lock_guard lock(roomMutex);
  outer_ = std::exchange(currentRoom, this);
}

BodyRoom::~BodyRoom() {
  std::lock_guard lock(roomMutex);
  if (currentRoom == this) currentRoom = outer_;
}

void BodyRoom::GiveBack(std::string&& body) {
  std::string dropped;
  {
    std::lock_guard lock(roomMutex);
    BodyRoom* room = currentRoom;
    // Only room larger than a small body is worth keeping.
    if (room == nullptr || body.capacity() <= kSmallBody + kBodyPadding) {
      dropped.swap(body);
    } else {
      // Pages up to the end of the text are certainly backed; the room made
      // ready ahead of it may be too, which preparing it again finds out.
      const std::size_t ready = body.size();
      body.clear();
      if (body.capacity() >= room->kept_.capacity()) {
        dropped.swap(room->kept_);
        room->kept_.swap(body);
        room->ready_ = ready;
      } else {
        dropped.swap(body);
      }
    }
  }
  // Freed outside the lock.
}

bool BodyRoom::Take(std::size_t capacity, std::string& into, std::size_t& ready) {
  std::lock_guard lock(roomMutex);
  BodyRoom* room = currentRoom;
  if (room == nullptr || room->kept_.capacity() < capacity) return false;
  into.clear();
  into.swap(room->kept_);
  std::string().swap(room->kept_);
  ready = std::exchange(room->ready_, 0);
  return true;
}

Error RequestTimedOut(const std::string& url, std::chrono::milliseconds limit) {
  auto seconds = std::chrono::duration_cast<std::chrono::seconds>(limit).count();
  return Error("the request to " + HostOf(url) + " timed out after " + std::to_string(seconds) + " seconds",
               ErrorKind::Timeout, FailureCause::Other);
}

FailureCause CauseOf(const Error& error) {
  if (const auto* cause = std::any_cast<FailureCause>(&error.payload)) return *cause;
  if (AsPlainHTTPRefusal(error)) return FailureCause::PlainHTTPRefused;
  return FailureCause::Other;
}

std::size_t MaxResponseBytesSetting(const char* value) {
  if (value == nullptr || *value == '\0') return kMaxResponseBytes;
  std::size_t limit = 0;
  for (const char* p = value; *p; ++p) {
    if (*p < '0' || *p > '9' || limit > (SIZE_MAX - 9) / 10) return kMaxResponseBytes;
    limit = limit * 10 + static_cast<std::size_t>(*p - '0');
  }
  return limit > 0 ? limit : kMaxResponseBytes;
}

CurlTransport::CurlTransport(TransportOptions options) : options_(options) {}

Result<Response> CurlTransport::Send(const Context& context, const Request& request) {
  if (context.Cancelled()) return Fail("context canceled", ErrorKind::Canceled);
  if (context.Expired()) return Fail("context deadline exceeded", ErrorKind::Timeout);
  if (auto refused = RefusePlainHTTP(request.url)) return Fail(std::move(*refused));
  if (auto checked = CheckHeaders(request.headers); !checked) return Fail(checked.error());
  if (!detail::SharedCache()) return Fail("the HTTP library could not be initialised", ErrorKind::Network);
  EasyHandle easy(curl_easy_init());
  if (!easy) return Fail("the HTTP library could not start a request", ErrorKind::Network);
  CURL* h = easy.get();

  bool contextDecides = false;
  auto limit = EffectiveLimit(options_, context, contextDecides);
  SetConnection(h, options_, limit);
  SetTrust(h, options_);
  curl_easy_setopt(h, CURLOPT_URL, request.url.c_str());
  SetMethodAndBody(h, request);
  bool complete = true;
  // gzip is asked for unless the caller chose an encoding; the plugin
  // decodes it itself (DecodeGzip), the transfer hands it over as it came.
  const bool askGzip = !HasHeader(request.headers, "Accept-Encoding");
  HeaderList headers = BuildHeaderList(request, askGzip, complete);
  if (!complete) return Fail("not enough memory for the request headers", ErrorKind::Network);
  curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers.get());

  Transfer transfer;
  transfer.context = &context;
  transfer.askedGzip = askGzip;
  transfer.maxBody = options_.maxResponseBytes > 0 ? options_.maxResponseBytes : kMaxResponseBytes;
  bool limitIsSetting = options_.limitIsSetting;
  // A caller that knows its answer is small keeps less of it.
  if (request.maxResponseBytes > 0 && request.maxResponseBytes < transfer.maxBody) {
    transfer.maxBody = request.maxResponseBytes;
    limitIsSetting = false;
  }
  char errors[CURL_ERROR_SIZE] = {0};
  curl_easy_setopt(h, CURLOPT_ERRORBUFFER, errors);
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &OnBody);
  curl_easy_setopt(h, CURLOPT_WRITEDATA, &transfer);
  curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, &OnHeader);
  curl_easy_setopt(h, CURLOPT_HEADERDATA, &transfer);
  curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, &OnProgress);
  curl_easy_setopt(h, CURLOPT_XFERINFODATA, &transfer);
  curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);

  CURLcode code = curl_easy_perform(h);
  if (transfer.stop != Stop::None) {
    return Fail(StopError(transfer.stop, request, transfer.maxBody, limitIsSetting));
  }
  if (code != CURLE_OK) {
    return Fail(TransferError(code, errors, request, limit, contextDecides, transfer.response.statusCode != 0));
  }
  long status = 0;
  curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
  transfer.response.statusCode = static_cast<int>(status);
  if (status >= 300 && status <= 399) return Fail(RedirectError(request, transfer.response));
  if (askGzip && !transfer.encodingKnown) transfer.gzipLayers = GzipLayers(transfer.response.headers);
  if (transfer.gzipLayers < 0) {
    return Fail("the answer of " + HostOf(request.url) + " names more than " + std::to_string(kMaxCodings) +
                    " content codings",
                ErrorKind::Network);
  }
  for (int layer = 0; layer < transfer.gzipLayers; ++layer) {
    // Each layer decoded is what the next one decodes.
    std::string compressed = std::move(layer == 0 ? transfer.compressed : transfer.response.body);
    transfer.response.body = std::string();
    transfer.bodyReady = 0;
    if (!DecodeGzip(transfer, compressed)) {
      if (transfer.stop != Stop::None) {
        return Fail(StopError(transfer.stop, request, transfer.maxBody, limitIsSetting));
      }
      return Fail("the answer of " + HostOf(request.url) + " is not valid gzip", ErrorKind::Network);
    }
  }
  if (transfer.gzipLayers > 0) DropDecodedEncoding(transfer.response);
  return std::move(transfer.response);
}

}  // namespace monitoring::http
