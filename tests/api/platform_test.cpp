// The transport stack the platform builds: which calls are traced, which are
// asked again, and where the retries' notes stand in the trace.
#include "api/platform.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "api/monitoring_api.hpp"
#include "support/fixed_access_token.hpp"
#include "support/memory_transport.hpp"

namespace monitoring::api {
namespace {

using test_support::Exchange;
using test_support::FixedAccessToken;
using test_support::MemoryTransport;

constexpr const char* kSearch = "https://search.test/v3/resources/search";
constexpr const char* kInstance = "https://controller.test/v2/resource_instances/guid-1";

class PlatformStack : public ::testing::Test {
 protected:
  // A platform over canned exchanges, with a trace unless told otherwise.
  Platform Make(std::vector<Exchange> exchanges, bool traced = true) {
    transport = std::make_shared<MemoryTransport>(std::move(exchanges));
    if (traced) {
      trace = std::make_shared<core::HTTPTrace>(out, [](std::string_view id) { return std::string(id); });
    }
    PlatformSettings settings = DefaultPlatformSettings();
    settings.GlobalSearchURL = "https://search.test";
    settings.ResourceControllerURL = "https://controller.test";
    return Platform(std::move(settings), tokens, transport, trace);
  }

  // The trace's headings and notes in order, one word each: "REQUEST",
  // "RESPONSE <status>", "NOTE".
  std::vector<std::string> Entries() const {
    std::vector<std::string> entries;
    const std::string text = out->str();
    const std::regex entry(R"((REQUEST:)|RESPONSE:\n([0-9]+)|(: [0-9]+ [^\n]*; retrying in))");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), entry); it != std::sregex_iterator(); ++it) {
      if ((*it)[1].matched) entries.push_back("REQUEST");
      if ((*it)[2].matched) entries.push_back("RESPONSE " + (*it)[2].str());
      if ((*it)[3].matched) entries.push_back("NOTE");
    }
    return entries;
  }

  FixedAccessToken tokens{"eyJhbGciOiJub25lIn0.eyJzdWIiOiJ1In0.c2ln"};
  std::shared_ptr<MemoryTransport> transport;
  std::shared_ptr<std::ostringstream> out = std::make_shared<std::ostringstream>();
  std::shared_ptr<core::HTTPTrace> trace;
};

// The retries sit above the trace: each attempt is traced, and the note that
// explains the next one stands between them.
TEST_F(PlatformStack, EveryAttemptOfAReadIsTracedWithTheRetryNoteBetween) {
  Platform platform = Make({{"POST", kSearch, 503, "{}"}, {"POST", kSearch, 200, R"({"items":[]})"}});
  auto found = GetServiceInstanceByName(platform, "dev", "eu-de");
  ASSERT_TRUE(found.has_value()) << found.error().message;
  EXPECT_EQ(transport->Requests().size(), 2u);
  EXPECT_EQ(Entries(), (std::vector<std::string>{"REQUEST", "RESPONSE 503", "NOTE", "REQUEST", "RESPONSE 200"}))
      << out->str();
  EXPECT_EQ(out->str().find("eyJ"), std::string::npos) << out->str();
}

// An update and the session's own road (Transport(), which the token
// renewal takes) are traced and sent once, whatever the answer.
TEST_F(PlatformStack, UpdatesAndTheSessionsTransportAreTracedAndSentOnce) {
  struct Case {
    const char* name;
    std::function<void(Platform&)> call;
  } cases[] = {
      {"update", [](Platform& platform) { EXPECT_FALSE(ConfigurePlatformMetrics(platform, "guid-1", true)); }},
      {"session's transport",
       [](Platform& platform) {
         http::Request request;
         request.method = "PATCH";
         request.url = kInstance;
         auto answer = platform.Transport()->Send(http::Context::Background(), request);
         ASSERT_TRUE(answer.has_value());
         EXPECT_EQ(answer->statusCode, 503);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    out->str("");
    Platform platform = Make({{"PATCH", kInstance, 503, "{}", "application/json", true}});
    c.call(platform);
    EXPECT_EQ(transport->Requests().size(), 1u);
    EXPECT_EQ(Entries(), (std::vector<std::string>{"REQUEST", "RESPONSE 503"})) << out->str();
  }
}

// Without a trace the stack is the transport and the retries: nothing is
// written, and the read is still asked again.
TEST_F(PlatformStack, WithoutATraceReadsAreStillAskedAgain) {
  Platform platform = Make({{"POST", kSearch, 503, "{}"}, {"POST", kSearch, 200, R"({"items":[]})"}}, false);
  ASSERT_TRUE(GetServiceInstanceByName(platform, "dev", "eu-de").has_value());
  EXPECT_EQ(transport->Requests().size(), 2u);
  EXPECT_EQ(platform.Transport(), transport);
  EXPECT_EQ(out->str(), "");
}

}  // namespace
}  // namespace monitoring::api
