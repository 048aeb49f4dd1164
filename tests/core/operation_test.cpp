/*
 * Checks that an Operation built on a base service sends a PATCH request with its path, query,
 * header and JSON body parameters in the expected form, and decodes the answer into a typed
 * record. A loopback server stores the target, body and headers of each request under a mutex and
 * answers with a JSON text the test can replace. The second test gives it a date the decoder can't
 * read, and checks that the failure still carries the HTTP response.
 */
#include <gtest/gtest.h>

#include <mutex>

#include "core/core.hpp"
#include "support/loopback_server.hpp"
#include "support/response_of.hpp"
#include "support/date_time_text.hpp"

namespace monitoring::core {
namespace {

using monitoring::testing::LoopbackServer;

struct Instance {
  // This name opens the decoding error message, as the second test checks with "error
  // unmarshalling testv2.Instance".
  static constexpr const char* kQualifiedName = "testv2.Instance";
  std::optional<std::string> ID;
  std::optional<DateTime> CreatedAt;
};

// Decodes each field into a fresh record and returns the first failing status, with the property
// name in its message. The slot is assigned only after both fields succeed, so a failure leaves it
// as it was.
Status UnmarshalInstance(const RawObject& raw, std::shared_ptr<Instance>& slot) {
  auto record = std::make_shared<Instance>();
  if (auto s = UnmarshalPrimitive(raw, "id", record->ID); !s) return s;
  if (auto s = UnmarshalPrimitive(raw, "created_at", record->CreatedAt); !s) return s;
  slot = std::move(record);
  return {};
}

class OperationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The handler runs on the server's thread; `mu` guards the fields it records, so the test
    // reads them under the same lock after the call returns.
    server.Server().Patch(R"(/v2/items/(.+))", [this](const httplib::Request& req, httplib::Response& res) {
      std::lock_guard lock(mu);
      target = req.target;
      body = req.body;
      headers = req.headers;
      res.set_content(answer, "application/json");
    });
    server.Start();
    // The bearer authenticator with "tok" is what produces the "Bearer tok" Authorization header
    // checked later.
    auto made = NewBaseService({server.Url(), std::make_shared<BearerTokenAuthenticator>("tok"), std::make_shared<http::CurlTransport>()});
    ASSERT_TRUE(made.has_value());
    service = *made;
  }

  // The expected target shows how each parameter is sent. The "/" in the id is encoded as %2F. The
  // vector is joined with a comma, in the order given (b then a), and encoded as %2C. Query
  // parameters come out sorted by name, so limit comes before sort even though it was added after.
  // The nullopt header and the empty optional query are left out.
  Result<Reply<Instance>> Call(const std::map<std::string, std::string>& optionHeaders) {
    return Operation(*service, http::Context::Background(), "PATCH", "/v2/items/{id}")
        .PathParam("id", "a/b")
        .OptionHeaders(optionHeaders)
        .HeaderParam("transaction-id", std::string("tx"))
        .HeaderParam("absent", std::nullopt)
        .QueryParam("sort", std::vector<std::string>{"b", "a"})
        .QueryParam("limit", std::optional<std::int64_t>(5))
        .QueryParam("account_id", std::optional<std::string>())
        .JSONBody({{"parameters", {{"default_receiver", true}}}})
        .Invoke(&UnmarshalInstance);
  }

  std::mutex mu;
  std::string target, body;
  httplib::Headers headers;
  // "extra" has no field in Instance, so a successful decode shows that unknown members are
  // ignored.
  std::string answer = R"({"id":"a/b","created_at":"2024-01-02T03:04:05Z","extra":1})";
  LoopbackServer server;
  std::shared_ptr<BaseService> service;
};

TEST_F(OperationTest, SendsTheRequestInTheGeneratedFormAndDecodesTheRecord) {
  auto reply = Call({{"Accept", "text/plain"}, {"X-Caller", "c"}});
  ASSERT_TRUE(reply.has_value()) << reply.error().message;
  ASSERT_NE(reply->result, nullptr);
  EXPECT_EQ(reply->result->ID, "a/b");
  // The decoded time is formatted with milliseconds, so a whole-second answer gains ".000".
  EXPECT_EQ(FormatDateTime(*reply->result->CreatedAt), "2024-01-02T03:04:05.000Z");
  // The response's Result holds the same shared pointer as the reply's result, not a second
  // decoded record.
  EXPECT_EQ(std::any_cast<std::shared_ptr<Instance>>(reply->response->Result), reply->result);

  std::lock_guard lock(mu);
  EXPECT_EQ(target, "/v2/items/a%2Fb?limit=5&sort=b%2Ca");
  EXPECT_EQ(body, "{\"parameters\":{\"default_receiver\":true}}\n");
  EXPECT_EQ(headers.find("Accept")->second, "application/json");  // replaces the options' value
  EXPECT_EQ(headers.find("X-Caller")->second, "c");
  EXPECT_EQ(headers.find("User-Agent")->second, ClientLibraryHeader());
  EXPECT_EQ(headers.find("Content-Type")->second, "application/json");
  EXPECT_EQ(headers.find("transaction-id")->second, "tx");
  EXPECT_EQ(headers.find("Authorization")->second, "Bearer tok");
  EXPECT_EQ(headers.count("absent"), 0u);
  EXPECT_TRUE(ClientLibraryHeader().starts_with("platform-services-cpp-sdk/0.17.16 (lang=c++; arch="));
}

TEST_F(OperationTest, UndecodableAnswerIsAFailureThatKeepsTheResponse) {
  // The server answers 200 with a date in a form the decoder rejects, so the call fails only in
  // decoding.
  answer = R"({"created_at":"02.01.2024"})";
  auto reply = Call({});
  ASSERT_FALSE(reply.has_value());
  EXPECT_TRUE(reply.error().message.starts_with(
      "error unmarshalling testv2.Instance: error unmarshalling property 'created_at': "))
      << reply.error().message;
  // ResponseOf takes the HTTP response back out of the error; status 200 shows that the transport
  // succeeded and that decoding alone failed.
  ASSERT_NE(ResponseOf(reply.error()), nullptr);
  EXPECT_EQ(ResponseOf(reply.error())->StatusCode, 200);
}

}  // namespace
}  // namespace monitoring::core
