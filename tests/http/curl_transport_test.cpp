/*
 * Tests CurlTransport against in-process loopback HTTP servers: each test builds a Request
 * (method, URL, headers, optional body), calls Send with a Context, and checks either the returned
 * Response (status, reason phrase, headers, body) or the failure's message, ErrorKind and
 * FailureCause. The fixture's echo handler copies each request it receives into a mutex-guarded
 * Seen, so a test can compare what went out with what arrived, or prove that nothing arrived. The
 * remaining tests start their own servers to cover response size limits, gzip decoding, BodyRoom
 * reuse, the limit setting, header checks, plain-http refusal, timeouts, cancellation and TLS
 * trust. Every server is started only after all its routes are registered.
 */
#include "http/curl_transport.hpp"

#include <gtest/gtest.h>

#include <zlib.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <thread>

#include "http/plain_http.hpp"
#include "support/loopback_server.hpp"

namespace monitoring::http {
namespace {

using monitoring::testing::LoopbackServer;
using monitoring::testing::SelfSignedCertificate;
using monitoring::testing::SilentServer;
using namespace std::chrono_literals;

// What the server saw of the last request.
struct Seen {
  // Guards every field: the server's handler thread writes them while the test thread reads them,
  // so both sides lock it.
  std::mutex mu;
  std::string method, body, path;
  httplib::Headers headers;
};

// Each call overwrites the previous values, so Seen holds only the latest request; a method that
// is still empty means no fixture route was ever hit.
void Record(Seen& seen, const httplib::Request& req) {
  std::lock_guard lock(seen.mu);
  seen.method = req.method;
  seen.body = req.body;
  seen.path = req.path;
  seen.headers = req.headers;
}

// Collects every value stored under name in the multimap's order, so a header sent twice shows up
// as two entries, e.g. {"first", "second"}.
std::vector<std::string> Values(const httplib::Headers& headers, const std::string& name) {
  std::vector<std::string> out;
  auto [from, to] = headers.equal_range(name);
  for (auto it = from; it != to; ++it) out.push_back(it->second);
  return out;
}

class CurlTransportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // One handler serves every method on /echo: it answers 201, sends a lower-case header name and
    // two X-Multi values to test how response headers are read, and echoes the body behind a
    // prefix, e.g. body "[]" comes back as "reply:[]".
    auto echo = [this](const httplib::Request& req, httplib::Response& res) {
      Record(seen, req);
      res.status = 201;
      res.set_header("x-lower-case-name", "v");
      res.headers.emplace("X-Multi", "one");
      res.headers.emplace("X-Multi", "two");
      res.set_content("reply:" + req.body, "text/plain");
    };
    auto& s = server.Server();
    s.Get("/echo", echo);
    s.Post("/echo", echo);
    s.Put("/echo", echo);
    s.Patch("/echo", echo);
    s.Delete("/echo", echo);
    // Sends a bare 404 with no body, to show that an error status still comes back as a response.
    s.Get("/missing", [](const httplib::Request&, httplib::Response& res) { res.status = 404; });
    // Redirects to itself, which a client that followed redirects would loop on.
    s.Get("/loop", [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/loop"); });
    // Redirects on the same host to /echo, whose handler would record the request if the redirect
    // were followed.
    s.Get("/hop", [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/echo"); });
    server.Start();
  }

  // seen is declared before server, so the server and its handlers are destroyed first and never
  // write into a Seen that is already gone.
  Seen seen;
  LoopbackServer server;
  // Built with default TransportOptions; tests that need other limits or TLS settings construct
  // their own transport.
  CurlTransport transport;
};

TEST_F(CurlTransportTest, SendsMethodBodyAndHeadersAsGiven) {
  struct Case {
    const char* name;
    const char* method;
    std::optional<std::string> body;
  } cases[] = {
      {"get without body", "GET", std::nullopt},
      {"post with body", "POST", std::string(R"({"a":1})")},
      {"put with body", "PUT", std::string("plain")},
      {"patch with body", "PATCH", std::string("[]")},
      {"delete without body", "DELETE", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The query "?q=1" is part of the URL but not of the path the server records, which is why the
    // expected path is plain "/echo".
    Request request{c.method, server.Url("/echo?q=1"), {}, c.body};
    // HeaderAdd appends, so both values go out under one name; HeaderSet below replaces whatever
    // the name already held.
    HeaderAdd(request.headers, "X-Token", "first");
    HeaderAdd(request.headers, "X-Token", "second");
    HeaderSet(request.headers, "transaction-id", "t-1");
    // Content-Type is set only when there is a body, so the count checked at the end is exactly
    // one for bodies and zero otherwise.
    if (c.body) HeaderSet(request.headers, "Content-Type", "application/json");

    auto response = transport.Send(Context::Background(), request);
    ASSERT_TRUE(response.has_value()) << response.error().message;
    EXPECT_EQ(response->statusCode, 201);
    // The reason phrase is derived from the status code, here 201 giving "Created".
    EXPECT_EQ(response->reasonPhrase, "Created");
    EXPECT_EQ(response->body, "reply:" + c.body.value_or(""));

    // The lock lasts until the end of the iteration and is released before the next Send; holding
    // it across Send would block the handler in Record.
    std::lock_guard lock(seen.mu);
    EXPECT_EQ(seen.method, c.method);
    EXPECT_EQ(seen.path, "/echo");
    EXPECT_EQ(seen.body, c.body.value_or(""));
    EXPECT_EQ(Values(seen.headers, "X-Token"), (std::vector<std::string>{"first", "second"}));
    EXPECT_EQ(Values(seen.headers, "transaction-id"), (std::vector<std::string>{"t-1"}));
    // Nothing the caller did not ask for.
    EXPECT_TRUE(Values(seen.headers, "Accept").empty());
    EXPECT_TRUE(Values(seen.headers, "Expect").empty());
    EXPECT_EQ(Values(seen.headers, "Content-Type").size(), c.body ? 1u : 0u);
  }
}

TEST_F(CurlTransportTest, ALargeBodyArrivesWholeAcrossManyPieces) {
  // Megabytes arrive in many pieces and the body's room grows several times
  // on the way: every byte must be where it was sent, none lost or doubled.
  std::string sent(3 * 1024 * 1024 + 17, '\0');
  // Byte i is 'a' + (i*7 + i/4099) % 26, e.g. i=0 gives 'a', i=1 gives 'h' and i=4099 gives
  // (28693+1)%26 = 16, 'q'; the i/4099 term shifts the cycle, so a piece shifted by a whole number
  // of cycles would still differ.
  for (std::size_t i = 0; i < sent.size(); ++i) sent[i] = static_cast<char>('a' + (i * 7 + i / 4099) % 26);
  auto response = transport.Send(Context::Background(), {"POST", server.Url("/echo"), {}, sent});
  ASSERT_TRUE(response.has_value()) << response.error().message;
  // The expected size is the sent size plus 6 for the "reply:" prefix, i.e. 3145745 + 6.
  ASSERT_EQ(response->body.size(), sent.size() + 6);
  // Compared with == inside EXPECT_TRUE, so a failure does not print megabytes of body.
  EXPECT_TRUE(response->body == "reply:" + sent);
}

TEST_F(CurlTransportTest, ResponseHeadersAreCanonicalAndKeepEveryValue) {
  auto response = transport.Send(Context::Background(), {"GET", server.Url("/echo"), {}, std::nullopt});
  ASSERT_TRUE(response.has_value()) << response.error().message;
  // The server sent this name in lower case; the response map must hold it once under the
  // canonical spelling.
  EXPECT_EQ(response->headers.count("X-Lower-Case-Name"), 1u);
  EXPECT_EQ(HeaderValues(response->headers, "X-Multi"), (std::vector<std::string>{"one", "two"}));
  // Content-Type comes from set_content's second argument in the echo handler.
  EXPECT_EQ(HeaderGet(response->headers, "Content-Type"), "text/plain");
}

TEST_F(CurlTransportTest, ErrorStatusIsAResponseNotAFailure) {
  auto response = transport.Send(Context::Background(), {"GET", server.Url("/missing"), {}, std::nullopt});
  ASSERT_TRUE(response.has_value()) << response.error().message;
  EXPECT_EQ(response->statusCode, 404);
  EXPECT_EQ(response->reasonPhrase, "Not Found");
}

TEST_F(CurlTransportTest, RedirectIsAFailureAndNothingGoesToTheNewLocation) {
  // A second server stands for the place a hostile answer points to.
  std::atomic<int> reached{0};
  // A second server that counts every GET or POST it receives; the count must stay zero, because
  // no redirect may be followed.
  LoopbackServer target;
  target.Server().Post(".*", [&reached](const httplib::Request&, httplib::Response&) { ++reached; });
  target.Server().Get(".*", [&reached](const httplib::Request&, httplib::Response&) { ++reached; });
  target.Start();
  const std::string elsewhere = "http://localhost:" + std::to_string(target.Port()) + "/identity/token";
  server.Server().Post("/away", [&elsewhere](const httplib::Request&, httplib::Response& res) {
    // A 307 keeps the method and body, so following it would repost the token form and the
    // Authorization header to elsewhere.
    res.set_redirect(elsewhere, 307);
  });
  server.Server().Get("/forged", [](const httplib::Request&, httplib::Response& res) {
    res.status = 302;
    // The Location holds a control byte; the expected message shows it escaped as \x1b instead of
    // passing the raw byte on.
    res.set_header("Location", "http://x.localhost/\x1b[2J");
  });
  // A redirect status with no Location header at all gets its own message ending "without a
  // Location".
  server.Server().Get("/nowhere", [](const httplib::Request&, httplib::Response& res) { res.status = 303; });

  struct Case {
    const char* name;
    const char* method;
    std::string path;
    std::string want;
  } cases[] = {
      {"same host", "GET", "/hop", "the server 127.0.0.1 answered 302 Found with a redirect to \"/echo\""},
      {"token post to another host", "POST", "/away",
       "the server 127.0.0.1 answered 307 Temporary Redirect with a redirect to \"" + elsewhere + "\""},
      {"location made visible", "GET", "/forged",
       "the server 127.0.0.1 answered 302 Found with a redirect to \"http://x.localhost/\\x1b[2J\""},
      {"no location", "GET", "/nowhere", "the server 127.0.0.1 answered 303 See Other without a Location"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Request request{c.method, server.Url(c.path), {}, std::nullopt};
    // Only the POST case carries a body, a token form, so a followed 307 would carry it onward.
    if (std::string(c.method) == "POST") request.body = "grant_type=refresh_token&refresh_token=secret";
    // Every case sends a credential, so any request reaching a redirect target would leak it.
    HeaderSet(request.headers, "Authorization", "Bearer secret");
    auto response = transport.Send(Context::Background(), request);
    ASSERT_FALSE(response.has_value());
    // The message is the case's text followed by the fixed suffix "; redirects are not followed".
    EXPECT_EQ(response.error().message, c.want + "; redirects are not followed");
    EXPECT_EQ(CauseOf(response.error()), FailureCause::Redirected);
  }
  EXPECT_EQ(reached.load(), 0);
  std::lock_guard lock(seen.mu);
  // /hop points at /echo on the same server, and /echo is the only handler that records, so an
  // empty method shows that target was never asked.
  EXPECT_TRUE(seen.method.empty()) << "the redirect target on the same host was asked";
}

TEST_F(CurlTransportTest, FailuresCarryKindAndCause) {
  struct Case {
    const char* name;
    std::string url;
    ErrorKind kind;
    FailureCause cause;
  } cases[] = {
      {"redirect loop", server.Url("/loop"), ErrorKind::Network, FailureCause::Redirected},
      {"unsupported scheme", "ftp://127.0.0.1:1/file", ErrorKind::Network, FailureCause::UnsupportedScheme},
      {"connection refused: nothing came back", "http://127.0.0.1:1/", ErrorKind::Network, FailureCause::NoAnswer},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto response = transport.Send(Context::Background(), {"GET", c.url, {}, std::nullopt});
    ASSERT_FALSE(response.has_value());
    EXPECT_EQ(response.error().kind, c.kind);
    EXPECT_EQ(CauseOf(response.error()), c.cause);
    // The exact texts are not pinned here, only that each failure explains itself.
    EXPECT_FALSE(response.error().message.empty());
  }
}

// windowBits 15+16 makes zlib write a gzip header and trailer instead of a zlib wrapper, and
// memLevel 9 is zlib's largest; out is sized to deflateBound, so a single deflate with Z_FINISH
// completes, and it is then cut to total_out.
std::string Gzip(const std::string& plain) {
  z_stream z{};
  deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 9, Z_DEFAULT_STRATEGY);
  std::string out(deflateBound(&z, plain.size()), '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(plain.data()));
  z.avail_in = static_cast<uInt>(plain.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  deflate(&z, Z_FINISH);
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

TEST(CurlTransportLimits, BodyLongerThanTheLimitStopsTheTransfer) {
  constexpr std::size_t kLimit = 64 * 1024;
  // 32 MiB of zeros inflate from about 32 KiB on the wire.
  const std::string bomb = Gzip(std::string(32 * 1024 * 1024, '0'));
  // The compressed bomb is under the limit on the wire, so only its decoded size can trip the
  // limit.
  ASSERT_LT(bomb.size(), 64u * 1024);
  LoopbackServer server;
  auto& s = server.Server();
  s.Get("/exact", [](const httplib::Request&, httplib::Response& res) {
    // Exactly 65536 bytes must pass: the limit is inclusive.
    res.set_content(std::string(kLimit, 'a'), "text/plain");
  });
  s.Get("/plain", [](const httplib::Request&, httplib::Response& res) {
    // 65537 bytes, one over, must be refused.
    res.set_content(std::string(kLimit + 1, 'a'), "text/plain");
  });
  s.Get("/error", [](const httplib::Request&, httplib::Response& res) {
    res.status = 500;
    // A 500 answer of 262144 bytes is still held to the limit; an error status is not exempt.
    res.set_content(std::string(4 * kLimit, '{'), "application/json");
  });
  s.Get("/bomb", [&bomb](const httplib::Request&, httplib::Response& res) {
    res.set_header("Content-Encoding", "gzip");
    res.set_content(bomb, "application/json");
  });
  s.Get("/small-gzip", [](const httplib::Request&, httplib::Response& res) {
    res.set_header("Content-Encoding", "gzip");
    res.set_content(Gzip("{\"ok\":true}"), "application/json");
  });
  server.Start();

  struct Case {
    const char* name;
    const char* path;
    bool fits;
  } cases[] = {
      {"exactly the limit", "/exact", true},
      {"one byte more", "/plain", false},
      {"error status body", "/error", false},
      {"compression bomb", "/bomb", false},
      {"small compressed body", "/small-gzip", true},
  };
  TransportOptions options;
  // 64 * 1024 = 65536, the number quoted in the expected message.
  options.maxResponseBytes = kLimit;
  CurlTransport transport(options);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto response = transport.Send(Context::Background(), {"GET", server.Url(c.path), {}, std::nullopt});
    if (c.fits) {
      ASSERT_TRUE(response.has_value()) << response.error().message;
      // A fitting body may be smaller than kLimit, e.g. the decoded small gzip answer {"ok":true}.
      EXPECT_LE(response->body.size(), kLimit);
      continue;
    }
    ASSERT_FALSE(response.has_value());
    EXPECT_EQ(response.error().message,
              "the answer of 127.0.0.1 is larger than the limit of 65536 bytes (MONITORING_MAX_RESPONSE_BYTES); "
              "the transfer was stopped");
    EXPECT_EQ(CauseOf(response.error()), FailureCause::ResponseTooLarge);
  }
}

// gzip is asked for and decoded in the plugin, whole once it has arrived:
// every member of the answer, in any case of the coding's name, through a
// chain of codings that are all gzip; the encoding headers go, since they no
// longer describe the body. Bytes that are no gzip fail the request; an
// answer in a coding that was not asked for is handed over as it came.
TEST(CurlTransportLimits, GzipAnswersAreDecodedWhole) {
  // Byte i is 'a' + (i*7 + i/1000) % 26, text that compresses yet does not repeat with a short
  // period.
  auto pattern = [](std::size_t size) {
    std::string text(size, ' ');
    for (std::size_t i = 0; i < size; ++i) text[i] = static_cast<char>('a' + (i * 7 + i / 1000) % 26);
    return text;
  };
  const std::string large = pattern(3 * 1024 * 1024 + 5);
  const std::string small = pattern(1000);
  struct Case {
    const char* name;
    std::string encoding;  // the Content-Encoding header
    std::string body;      // what is sent
    std::string want;      // the body handed over, when it is one
    const char* failure;   // else the failure's text
    bool headerKept;
  };
  // XOR with 0x55 always changes the byte, so decoding fails either inside the deflate stream or
  // at the gzip trailer's CRC and length check.
  const std::string corrupt = [&] {
    std::string bytes = Gzip(small);
    bytes[bytes.size() / 2] ^= 0x55;
    return bytes;
  }();
  // Notable cases: "gzip, identity,gzip" with uneven spacing must decode twice and skip identity;
  // eight zero bytes after a member are ignored because they do not start a new member; an empty
  // body with a gzip header yields an empty body; six codings exceed the limit of five.
  const Case cases[] = {
      {"one large member", "gzip", Gzip(large), large, nullptr, false},
      {"two members, the last one small", "gzip", Gzip(large) + Gzip(small), large + small, nullptr, false},
      {"bytes after the member that start none", "gzip", Gzip(small) + std::string(8, '\0'), small, nullptr, false},
      {"the coding's name in capitals", "GZIP", Gzip(small), small, nullptr, false},
      {"the coding's old name", "x-gzip", Gzip(small), small, nullptr, false},
      {"gzip twice over, identity between", "gzip, identity,gzip", Gzip(Gzip(small)), small, nullptr, false},
      {"an empty body", "gzip", "", "", nullptr, false},
      {"a damaged member", "gzip", corrupt, "", "the answer of 127.0.0.1 is not valid gzip", false},
      {"a member cut short", "gzip", Gzip(large).substr(0, 5000), "", "the answer of 127.0.0.1 is not valid gzip",
       false},
      {"no gzip at all", "gzip", small, "", "the answer of 127.0.0.1 is not valid gzip", false},
      {"a coding not asked for", "br", small, small, nullptr, true},
      {"a chain of six codings", "gzip,gzip,gzip,gzip,gzip,gzip", Gzip(small), "",
       "the answer of 127.0.0.1 names more than 5 content codings", false},
  };
  LoopbackServer server;
  std::mutex mu;
  // The test sets serving under mu before each Send, and the handler reads it under the same lock
  // on the server thread.
  const Case* serving = nullptr;
  std::string acceptEncoding;
  server.Server().Get("/coded", [&](const httplib::Request& req, httplib::Response& res) {
    std::lock_guard lock(mu);
    acceptEncoding = req.get_header_value("Accept-Encoding");
    // A type the test server does not compress again on its own.
    res.set_header("Content-Encoding", serving->encoding);
    res.set_content(serving->body, "application/octet-stream");
  });
  server.Start();
  TransportOptions options;
  // 8 MiB leaves room for the largest decoded body, 3145733 bytes plus the 1000-byte member.
  options.maxResponseBytes = 8 * 1024 * 1024;
  CurlTransport transport(options);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    {
      std::lock_guard lock(mu);
      serving = &c;
    }
    auto response = transport.Send(Context::Background(), {"GET", server.Url("/coded"), {}, std::nullopt});
    // Every request asks for gzip, including the ones whose answer arrives in another coding.
    EXPECT_EQ(acceptEncoding, "gzip");
    if (c.failure) {
      ASSERT_FALSE(response.has_value());
      EXPECT_EQ(response.error().message, c.failure);
      continue;
    }
    ASSERT_TRUE(response.has_value()) << response.error().message;
    EXPECT_TRUE(response->body == c.want) << response->body.size() << " bytes";
    if (!c.want.empty()) {
      // The padding check applies only to non-empty bodies, since an empty body gets no room.
      EXPECT_GE(response->body.capacity(), response->body.size() + kBodyPadding);
    }
    // After decoding, Content-Encoding is removed; only the "br" answer, passed on undecoded,
    // keeps it.
    EXPECT_EQ(HeaderGet(response->headers, "Content-Encoding"), c.headerKept ? c.encoding : "");
  }
}

// A large body is received in place (past 1 MiB it moves once into room
// for the whole limit): every byte arrives, the limit holds to the byte, and
// the room keeps the padding the fast JSON reader needs, so it never copies
// the body to get it.
TEST(CurlTransportLimits, LargeBodiesArriveWholeWithPaddingUpToTheLimit) {
  // 4 * 1024 * 1024 = 4194304, the number quoted in the expected message.
  constexpr std::size_t kLimit = 4 * 1024 * 1024;
  auto pattern = [](std::size_t size) {
    std::string body(size, ' ');
    // Spaces with a letter every 4096 bytes, e.g. 'a' at 0 and 'b' at 4096, so a misplaced block
    // is noticed.
    for (std::size_t i = 0; i < size; i += 4096) body[i] = static_cast<char>('a' + (i / 4096) % 26);
    return body;
  };
  LoopbackServer server;
  // The route captures the requested size in digits, so one handler serves any body length.
  server.Server().Get("/sized/(\\d+)", [&pattern](const httplib::Request& req, httplib::Response& res) {
    res.set_content(pattern(std::stoul(req.matches[1])), "text/plain");
  });
  server.Start();
  struct Case {
    const char* name;
    std::size_t size;
    // limitIsSetting decides whether the message names MONITORING_MAX_RESPONSE_BYTES; the last
    // case expects it left out.
    bool limitIsSetting;
    bool fits;
  } cases[] = {
      {"just under the small-body size", 1024 * 1024 - 1, true, true},
      {"just past it", 1024 * 1024 + 1, true, true},
      {"exactly the limit", kLimit, true, true},
      {"one byte more", kLimit + 1, true, false},
      {"one byte more than a fixed limit", kLimit + 1, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TransportOptions options;
    options.maxResponseBytes = kLimit;
    options.limitIsSetting = c.limitIsSetting;
    // A fresh transport per case, because each case sets its own options.
    CurlTransport transport(options);
    auto response = transport.Send(Context::Background(),
                                   {"GET", server.Url("/sized/" + std::to_string(c.size)), {}, std::nullopt});
    if (c.fits) {
      ASSERT_TRUE(response.has_value()) << response.error().message;
      EXPECT_TRUE(response->body == pattern(c.size));
      EXPECT_GE(response->body.capacity(), response->body.size() + kBodyPadding);
      continue;
    }
    ASSERT_FALSE(response.has_value());
    EXPECT_EQ(response.error().message,
              std::string("the answer of 127.0.0.1 is larger than the limit of 4194304 bytes") +
                  (c.limitIsSetting ? " (MONITORING_MAX_RESPONSE_BYTES)" : "") + "; the transfer was stopped");
  }
}

// While a BodyRoom lives, a large body given back lends its room to the next
// answer, small or large, which arrives whole; once the BodyRoom ends, or
// without one, nothing is kept.
TEST(CurlTransportLimits, ABodyRoomLendsTheRoomOfOneBodyToTheNext) {
  constexpr std::size_t kLimit = 8 * 1024 * 1024;
  auto pattern = [](std::size_t size) {
    std::string body(size, '.');
    for (std::size_t i = 0; i < size; i += 997) body[i] = static_cast<char>('a' + (i / 997) % 26);
    return body;
  };
  LoopbackServer server;
  server.Server().Get("/sized/(\\d+)", [&pattern](const httplib::Request& req, httplib::Response& res) {
    res.set_content(pattern(std::stoul(req.matches[1])), "text/plain");
  });
  server.Start();
  TransportOptions options;
  options.maxResponseBytes = kLimit;
  CurlTransport transport(options);
  auto get = [&](std::size_t size) {
    return transport.Send(Context::Background(), {"GET", server.Url("/sized/" + std::to_string(size)), {}, std::nullopt});
  };

  {
    // Reuse lasts only while this object lives; the scope below ends it.
    BodyRoom room;
    auto first = get(3 * 1024 * 1024);
    ASSERT_TRUE(first.has_value()) << first.error().message;
    // The first body's buffer address, which every later body in the scope must reuse.
    const char* lent = first->body.data();
    BodyRoom::GiveBack(std::move(first->body));
    // 5 MiB, larger than the first 3 MiB body, still fits the lent room; 1000 bytes, far below it,
    // reuses the same room too.
    for (std::size_t size : {std::size_t{5 * 1024 * 1024}, std::size_t{1000}, std::size_t{2 * 1024 * 1024}}) {
      SCOPED_TRACE(size);
      auto next = get(size);
      ASSERT_TRUE(next.has_value()) << next.error().message;
      EXPECT_TRUE(next->body == pattern(size));
      EXPECT_EQ(next->body.data(), lent);
      EXPECT_GE(next->body.capacity(), next->body.size() + kBodyPadding);
      // Handing each body back is what lets the next request in the loop take the room again.
      BodyRoom::GiveBack(std::move(next->body));
    }
  }
  // The room went with its BodyRoom; a body given back now is only freed.
  std::string taken;
  std::size_t ready = 0;
  // With no BodyRoom alive, Take finds nothing, even for a single byte.
  EXPECT_FALSE(BodyRoom::Take(1, taken, ready));
  auto alone = get(2 * 1024 * 1024);
  ASSERT_TRUE(alone.has_value()) << alone.error().message;
  // Handed back outside any BodyRoom, the body is dropped, and the second Take still finds
  // nothing.
  BodyRoom::GiveBack(std::move(alone->body));
  EXPECT_FALSE(BodyRoom::Take(1, taken, ready));
}

// Only a positive decimal byte count is accepted; a null, empty, zero, negative, suffixed or
// overflowing value falls back to kMaxResponseBytes.
TEST(CurlTransportLimits, ProcessDefaultLimitComesFromTheSetting) {
  struct Case {
    const char* name;
    const char* value;
    std::size_t want;
  } cases[] = {
      {"unset", nullptr, kMaxResponseBytes},
      {"empty", "", kMaxResponseBytes},
      {"bytes", "1048576", 1048576},
      {"zero", "0", kMaxResponseBytes},
      {"negative", "-5", kMaxResponseBytes},
      {"unit suffix", "10M", kMaxResponseBytes},
      {"overflow", "99999999999999999999999", kMaxResponseBytes},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(MaxResponseBytesSetting(c.value), c.want);
  }
  // 268435456 bytes is 256 MiB.
  EXPECT_EQ(kMaxResponseBytes, 268435456u);
  // The default transport gives up on a request after 60 seconds overall.
  EXPECT_EQ(kDefaultOverallTimeout, 60s);
}

// Each case fails before anything is sent; tab and DEL count as control characters, and the NUL
// case uses an explicit length of 10 so the string keeps the byte after the NUL.
TEST_F(CurlTransportTest, HeaderWithAControlCharacterIsRefusedBeforeSending) {
  struct Case {
    const char* name;
    std::string header;
    std::string value;
    std::string want;
  } cases[] = {
      {"CR LF injection", "Authorization", "Bearer abc\r\nX-Injected: 1",
       "the value of the header Authorization holds a control character; the request was not sent"},
      {"bare LF", "CorvanInstanceID", "guid\nX: y",
       "the value of the header CorvanInstanceID holds a control character; the request was not sent"},
      {"NUL", "Authorization", std::string("Bearer a\0b", 10),
       "the value of the header Authorization holds a control character; the request was not sent"},
      {"DEL", "Authorization", "Bearer a\x7f",
       "the value of the header Authorization holds a control character; the request was not sent"},
      {"tab", "Authorization", "Bearer\ta",
       "the value of the header Authorization holds a control character; the request was not sent"},
      {"colon in the name", "X-A: b", "c", "the header name \"X-A: b\" is not valid; the request was not sent"},
      {"line break in the name", "X-A\r\nX-B", "c",
       "the header name \"X-A\\r\\nX-B\" is not valid; the request was not sent"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Request request{"GET", server.Url("/echo"), {}, std::nullopt};
    HeaderSet(request.headers, c.header, c.value);
    auto response = transport.Send(Context::Background(), request);
    ASSERT_FALSE(response.has_value());
    EXPECT_EQ(response.error().message, c.want);
    // Refused headers fail as Validation, not Network, because no connection is made.
    EXPECT_EQ(response.error().kind, ErrorKind::Validation);
    EXPECT_EQ(CauseOf(response.error()), FailureCause::HeaderRefused);
  }
  std::lock_guard lock(seen.mu);
  // The echo handler recorded nothing, so no case produced a request.
  EXPECT_TRUE(seen.method.empty()) << "a request went out";
}

// Plain http:// carries every credential in clear: only a request that
// stays on this computer may use it. The host is judged as libcurl reads the
// URL, so user information, fragments and look-alike names do not pass.
TEST(PlainHTTP, OnlyLoopbackMayGoUnencrypted) {
  struct Case {
    const char* url;
    std::string refusedAddress;  // empty: allowed
  } cases[] = {
      {"https://iam.example.com/identity/token", ""},
      {"http://127.0.0.1:8080/x", ""},
      {"http://127.45.6.7/x", ""},
      {"http://[::1]:9/x", ""},
      {"http://localhost:9/x", ""},
      {"http://LocalHost/x", ""},
      {"http://us-south.localhost:9/api/alerts", ""},
      {"http://iam.example.com/identity/token", "http://iam.example.com"},
      {"HTTP://Iam.Example.com:8080/x", "http://Iam.Example.com:8080"},
      {"iam.example.com/identity/token", "http://iam.example.com"},
      {"http://user:pw@iam.example.com/x", "http://iam.example.com"},
      {"http://127.0.0.1@iam.example.com/x", "http://iam.example.com"},
      {"http://iam.example.com#@127.0.0.1/x", "http://iam.example.com"},
      {"http://127.0.0.1.example.com/x", "http://127.0.0.1.example.com"},
      {"http://localhost.example.com/x", "http://localhost.example.com"},
      {"http://notlocalhost/x", "http://notlocalhost"},
      {"http://128.0.0.1/x", "http://128.0.0.1"},
      {"http://[::2]/x", "http://[::2]"},
  };
  // The refused address is the scheme in lower case plus host and any given port in their original
  // spelling; a URL without a scheme is read as http, userinfo and a fragment are dropped, all of
  // 127/8, ::1 and names ending in .localhost pass, and look-alikes such as localhost.example.com
  // do not.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    const auto refused = RefusePlainHTTP(c.url);
    ASSERT_EQ(refused.has_value(), !c.refusedAddress.empty());
    if (!refused) continue;
    EXPECT_EQ(refused->message, "the request to " + c.refusedAddress +
                                    " was not sent: credentials go only over https:// (plain http:// only to this "
                                    "computer)");
    EXPECT_EQ(refused->kind, ErrorKind::Validation);
    // The refusal carries a detail object with the address, reachable through AsPlainHTTPRefusal.
    ASSERT_NE(AsPlainHTTPRefusal(*refused), nullptr);
    EXPECT_EQ(AsPlainHTTPRefusal(*refused)->address, c.refusedAddress);
    EXPECT_EQ(CauseOf(*refused), FailureCause::PlainHTTPRefused);
  }
}

// Through a proxy on loopback, a request to another computer's http:// URL
// would reach the proxy with its bearer token: it never leaves.
TEST(PlainHTTP, TheTransportSendsNothingOverPlainHTTPToAnotherComputer) {
  monitoring::testing::RecordingServer proxy;
  // http_proxy points libcurl at the recording server, and both spellings of no_proxy are cleared
  // so no host bypasses the proxy.
  monitoring::testing::ScopedEnv via("http_proxy", proxy.Url().c_str());
  monitoring::testing::ScopedEnv none("no_proxy", nullptr);
  monitoring::testing::ScopedEnv noneUpper("NO_PROXY", nullptr);
  Request request{"POST", "http://iam.example.com/identity/token", {}, std::string("refresh_token=r-1")};
  HeaderSet(request.headers, "Authorization", "Bearer secret-token");
  auto response = CurlTransport().Send(Context::Background(), request);
  ASSERT_FALSE(response.has_value());
  EXPECT_EQ(CauseOf(response.error()), FailureCause::PlainHTTPRefused);
  // gtest evaluates the streamed message only on failure, and then Requests() is non-empty, so
  // front() has an element.
  EXPECT_TRUE(proxy.Requests().empty()) << proxy.Requests().front().target;
  // Loopback itself still goes out.
  request.url = proxy.Url("/loopback");
  ASSERT_TRUE(CurlTransport().Send(Context::Background(), request).has_value());
  // The loopback request reaches the recording server, the only request it ever sees.
  EXPECT_EQ(proxy.Requests().size(), 1u);
}

TEST(CurlTransportLimits, ServerThatNeverAnswersTimesOutAfterTheLimit) {
  SilentServer silent;
  TransportOptions options;
  // One second, which the expected message repeats as "after 1 seconds".
  options.overallTimeout = 1s;
  CurlTransport transport(options);
  auto started = std::chrono::steady_clock::now();
  auto response = transport.Send(Context::Background(), {"GET", silent.Url("/"), {}, std::nullopt});
  auto took = std::chrono::steady_clock::now() - started;
  ASSERT_FALSE(response.has_value());
  EXPECT_EQ(response.error().kind, ErrorKind::Timeout);
  EXPECT_EQ(response.error().message, "the request to 127.0.0.1 timed out after 1 seconds");
  // A five-second bound shows the one-second limit held without a tight timing check.
  EXPECT_LT(took, 5s);
}

TEST(CurlTransportLimits, ContextCancellationAndDeadlineStopTheRequest) {
  SilentServer silent;
  CurlTransport transport;
  Request request{"GET", silent.Url("/"), {}, std::nullopt};

  Context cancelled;
  // A context cancelled before Send fails at once as Canceled.
  cancelled.Cancel();
  auto before = transport.Send(cancelled, request);
  ASSERT_FALSE(before.has_value());
  EXPECT_EQ(before.error().kind, ErrorKind::Canceled);

  Context running;
  // The thread holds a copy of running; its Cancel must stop the Send on the original, which the
  // Canceled result shows.
  std::thread canceller([running] {
    std::this_thread::sleep_for(200ms);
    running.Cancel();
  });
  auto started = std::chrono::steady_clock::now();
  auto during = transport.Send(running, request);
  canceller.join();
  ASSERT_FALSE(during.has_value());
  EXPECT_EQ(during.error().kind, ErrorKind::Canceled);
  EXPECT_LT(std::chrono::steady_clock::now() - started, 5s);

  // A context deadline gives Timeout with the context's own text, unlike the transport's overall
  // timeout message.
  auto deadline = transport.Send(Context::Background().WithTimeout(300ms), request);
  ASSERT_FALSE(deadline.has_value());
  EXPECT_EQ(deadline.error().kind, ErrorKind::Timeout);
  EXPECT_EQ(deadline.error().message, "context deadline exceeded");
}

class CurlTransportTlsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    server.Server().Get("/", [](const httplib::Request&, httplib::Response& res) {
      res.set_content("secure", "text/plain");
    });
    server.Start();
  }

  // Declared before server, so the certificate exists when server is constructed from it.
  SelfSignedCertificate certificate;
  LoopbackServer server{certificate};
};

TEST_F(CurlTransportTlsTest, UntrustedCertificateIsACertificateFailure) {
  // The default transport does not trust the self-signed certificate.
  auto response = CurlTransport().Send(Context::Background(), {"GET", server.Url("/"), {}, std::nullopt});
  ASSERT_FALSE(response.has_value());
  EXPECT_EQ(response.error().kind, ErrorKind::Certificate);
  EXPECT_EQ(CauseOf(response.error()), FailureCause::UntrustedAuthority);
  EXPECT_NE(response.error().message.find("certificate"), std::string::npos) << response.error().message;
}

TEST_F(CurlTransportTlsTest, CertificateFromTheExtraCAFileIsTrusted) {
  TransportOptions options;
  // caFile names the PEM file of the self-signed certificate, which adds it as a trusted
  // authority.
  options.caFile = certificate.pemFile;
  auto response = CurlTransport(options).Send(Context::Background(), {"GET", server.Url("/"), {}, std::nullopt});
  ASSERT_TRUE(response.has_value()) << response.error().message;
  EXPECT_EQ(response->body, "secure");
}

TEST_F(CurlTransportTlsTest, SkippingVerificationAcceptsAnyCertificate) {
  TransportOptions options;
  // Verification is off, so the untrusted certificate is accepted.
  options.insecureSkipVerify = true;
  auto response = CurlTransport(options).Send(Context::Background(), {"GET", server.Url("/"), {}, std::nullopt});
  ASSERT_TRUE(response.has_value()) << response.error().message;
  EXPECT_EQ(response->statusCode, 200);
}

}  // namespace
}  // namespace monitoring::http
