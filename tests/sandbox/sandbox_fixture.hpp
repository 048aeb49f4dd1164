/*
 * Gives each test its own temporary directory and a running sandbox server loaded from the
 * platform data. It also provides helpers for the token, search and admin requests the tests
 * repeat. Start must run before any helper, because every client reads the port, CA file and admin
 * token from server_. Each helper builds a fresh verifying client per call, so no connection state
 * carries between requests. TearDown stops the server and then deletes the directory that holds
 * the CA file Start wrote there.
 */
#pragma once
// Starts the sandbox server in the test process on a free loopback port, with
// HTTPS clients that trust only its CA.
#include <gtest/gtest.h>
#include <httplib.h>
#include <unistd.h>

#include <filesystem>
#include <memory>

#include "server/sandbox_server.hpp"
#include "test_paths.hpp"

namespace monitoring::sandbox {

class SandboxFixture : public ::testing::Test {
 protected:
  // API keys and instance GUIDs the tests expect in the shipped platform data; the neighbour ones
  // belong to a second account, used by tests that check one account's token cannot reach the
  // other's data.
  static constexpr const char* kDemoKey = "sandbox-demo-api-key";
  static constexpr const char* kNeighbourKey = "sandbox-neighbour-api-key";
  static constexpr const char* kProdGuid = "7f3a9c2e-1b4d-4e8f-a6c0-2d5b8e1f4a70";
  static constexpr const char* kDevGuid = "2e8b4d6f-3a5c-4f7e-9b1d-6c8e0a2f4b61";
  static constexpr const char* kNeighbourGuid = "f8a0c2e4-9b1d-4e5a-c27f-4d6e8a0c2f16";

  // server_ stays null if Start failed its assertions or was never called, hence the check.
  void TearDown() override {
    if (server_) server_->Stop();
    std::filesystem::remove_all(dir_);
  }

  // Can be called again after Stop: the counter makes each call's directory distinct, e.g. pid
  // 4120 yields sandbox-test-4120-1 then sandbox-test-4120-2. The ASSERTs return only from this
  // method, so when loading or starting fails the caller goes on with server_ unchanged.
  void Start(SandboxOptions options = {}, std::size_t generate = 0) {
    dir_ = std::filesystem::temp_directory_path() /
           ("sandbox-test-" + std::to_string(getpid()) + "-" + std::to_string(++counter_));
    std::filesystem::create_directories(dir_);
    // The CA is written under the per-test directory, overriding any ca_file the caller passed.
    options.ca_file = (dir_ / "ca.pem").string();
    auto store = PlatformStore::Load(MONITORING_SOURCE_DIR "/sandbox/data/platform.json");
    ASSERT_TRUE(store.has_value()) << store.error().message;
    // Extra items are generated into the store before it is moved into the server, so the server
    // starts with them; ServicesTest asks for 23.
    store->Generate(generate);
    auto server = SandboxServer::Start(options, std::move(*store));
    ASSERT_TRUE(server.has_value()) << server.error().message;
    server_ = std::move(*server);
  }

  // A client for `host` (resolved to 127.0.0.1) that verifies the certificate.
  std::unique_ptr<httplib::SSLClient> Client(const std::string& host = "127.0.0.1") {
    auto client = std::make_unique<httplib::SSLClient>(host, server_->Port());
    // Mapping the name to loopback lets the TLS handshake use host as its server name while still
    // reaching the local server, so the certificate is checked against that name and only the
    // sandbox CA.
    client->set_hostname_addr_map({{host, "127.0.0.1"}});
    client->set_ca_cert_path(server_->CaFile().c_str());
    client->enable_server_certificate_verification(true);
    // Connection timeout 5 s and read timeout 10 s keep a stuck server from hanging a test.
    client->set_connection_timeout(5);
    client->set_read_timeout(10);
    return client;
  }

  // Sends Basic client credentials for client id qv; the default secret xy is accepted unless the
  // server was started with a client_secret, as tokens_test checks.
  httplib::Result Grant(const std::string& form, const std::string& secret = "xy") {
    httplib::Headers headers = {{"Authorization", "Basic " + base64("qv:" + secret)}};
    return Client()->Post("/identity/token", headers, form, "application/x-www-form-urlencoded");
  }

  nlohmann::json Login(const std::string& api_key = kDemoKey) {
    // The grant type is written already percent-encoded, since the form body goes out as given.
    auto res = Grant("grant_type=urn%3Acorvan%3Aparams%3Aoauth%3Agrant-type%3Aapikey&apikey=" + api_key);
    // On no answer this records a failure and returns an empty JSON value instead of aborting the
    // test.
    EXPECT_TRUE(res && res->status == 200) << (res ? res->body : "no answer");
    return res ? nlohmann::json::parse(res->body, nullptr, false) : nlohmann::json();
  }

  std::string AccessToken(const std::string& api_key = kDemoKey) {
    return Login(api_key).value("access_token", "");
  }

  httplib::Result Search(const std::string& token, const nlohmann::json& body, const std::string& query = "") {
    httplib::Headers headers = {{"Authorization", "Bearer " + token}};
    return Client()->Post(("/v3/resources/search" + query).c_str(), headers, body.dump(), "application/json");
  }

  // Any method other than GET or DELETE is sent as a POST with the JSON body; the admin token
  // comes from the running server, not from a login.
  httplib::Result Admin(const std::string& method, const std::string& path, const nlohmann::json& body = nullptr) {
    httplib::Headers headers = {{"Authorization", "Bearer " + server_->AdminToken()}};
    auto client = Client();
    std::string full = "/sandbox/admin/" + path;
    if (method == "GET") return client->Get(full.c_str(), headers);
    if (method == "DELETE") return client->Delete(full.c_str(), headers);
    return client->Post(full.c_str(), headers, body.dump(), "application/json");
  }

  // Parses with exceptions disabled: an unparseable body yields a discarded value and no answer an
  // empty one.
  static nlohmann::json Body(const httplib::Result& res) {
    return res ? nlohmann::json::parse(res->body, nullptr, false) : nlohmann::json();
  }

  // Protected so derived tests can call Stop, Port, Environment and the like directly.
  std::unique_ptr<SandboxServer> server_;

 private:
  // Implemented by the server's own Base64 encoder, so Basic headers are built the way the server
  // reads them.
  static std::string base64(const std::string& text);
  std::filesystem::path dir_;
  // Shared by all fixture instances in the process and only incremented, so directory names stay
  // distinct across tests as well as restarts.
  static inline int counter_ = 0;
};

}  // namespace monitoring::sandbox
