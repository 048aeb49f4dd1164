#pragma once
// An access token source that always gives the same token, and counts how
// often it was asked.

#include <string>
#include <utility>

#include "http/access_token_source.hpp"

namespace monitoring::test_support {

class FixedAccessToken final : public http::AccessTokenSource {
 public:
  explicit FixedAccessToken(std::string token) : token_(std::move(token)) {}
  std::string AccessToken() override {
    ++reads;
    return token_;
  }
  int reads = 0;

 private:
  std::string token_;
};

}  // namespace monitoring::test_support
