#pragma once
// A token service on loopback for the tests of the token clients: it records
// the last request and answers with what the test asked for.

#include <gtest/gtest.h>

#include <mutex>
#include <string>

#include "support/loopback_server.hpp"
#include "http/curl_transport.hpp"
#include "sdk/authentication/iam/iam.hpp"
#include "sdk/i18n/i18n.hpp"
#include "sdk/rest/client.hpp"

namespace monitoring::sdk::authentication {

// A token service on loopback that records the last request and answers
// with whatever the test put in `status` and `answer`.
class TokenServiceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Show the catalogue id and its data so the tests see what was asked for.
    i18n::SetT([](std::string_view id, const nlohmann::json& data) {
      return std::string(id) + (data.is_null() ? "" : data.dump());
    });
    auto handler = [this](const httplib::Request& req, httplib::Response& res) {
      std::lock_guard lock(mutex_);
      method_ = req.method;
      path_ = req.path;
      body_ = req.body;
      authorization_ = req.get_header_value("Authorization");
      accept_ = req.get_header_value("Accept");
      contentType_ = req.get_header_value("Content-Type");
      res.status = status_;
      res.set_content(answer_, "application/json");
    };
    server_.Server().Post(".*", handler);
    server_.Server().Get(".*", handler);
    server_.Start();
  }
  void TearDown() override {
    i18n::SetT([](std::string_view id, const nlohmann::json&) { return std::string(id); });
  }

  void answer(int status, std::string body) {
    std::lock_guard lock(mutex_);
    status_ = status;
    answer_ = std::move(body);
  }

  std::unique_ptr<iam::Interface> iamClient() {
    return iam::NewClient(iam::DefaultConfig(server_.Url()), rest::NewClient(std::make_shared<http::CurlTransport>()));
  }

  monitoring::testing::LoopbackServer server_;
  std::mutex mutex_;
  int status_ = 200;
  std::string answer_;
  std::string method_, path_, body_, authorization_, accept_, contentType_;
};

inline std::string base64(const std::string& s) {
  static const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  int val = 0, bits = -6;
  for (unsigned char c : s) {
    val = (val << 8) + c;
    bits += 8;
    while (bits >= 0) {
      out += alphabet[(val >> bits) & 0x3F];
      bits -= 6;
    }
  }
  if (bits > -6) out += alphabet[((val << 8) >> (bits + 8)) & 0x3F];
  while (out.size() % 4) out += '=';
  return out;
}

}  // namespace monitoring::sdk::authentication
