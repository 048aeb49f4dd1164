#pragma once
// What a service call hands back besides its record: status, headers, and the
// body as decoded (Result) or, where it could not be decoded, as received
// (RawResult).

#include <any>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "base/error.hpp"
#include "http/http.hpp"

namespace monitoring::core {

// String is defined in the SDK surface (sdk_surface/core/
// detailed_response.cpp): the plugin never prints a whole response.
struct DetailedResponse {
  int StatusCode = 0;
  http::HeaderMap Headers;
  // nlohmann::json for decoded JSON bodies, std::string for text or raw bytes,
  // or the operation's record after decoding (see SetResult).
  std::any Result;
  std::string RawResult;  // undecoded body bytes, only where decoding was impossible

  // How to write Result as JSON in String(); set together with Result.
  std::function<nlohmann::json(const std::any&)> ResultJSON;

  const http::HeaderMap& GetHeaders() const { return Headers; }
  int GetStatusCode() const { return StatusCode; }
  const std::any& GetResult() const { return Result; }
  const std::string& GetRawResult() const { return RawResult; }
  // The result when it is a JSON object; nullopt otherwise.
  // Indented JSON (four spaces) of StatusCode, Headers, Result and RawResult
  // (base64), followed by a newline.
  std::string String() const;

  // Stores a record (or any value that converts to nlohmann::json) as Result.
  template <class T>
  void SetResult(T value) {
    Result = std::move(value);
    if constexpr (requires(const T& v) {
                    v == nullptr;
                    nlohmann::json(*v);
                  }) {
      ResultJSON = [](const std::any& a) {
        const auto& pointer = std::any_cast<const T&>(a);
        return pointer ? nlohmann::json(*pointer) : nlohmann::json(nullptr);
      };
    } else if constexpr (requires(const T& v) { nlohmann::json(v); }) {
      ResultJSON = [](const std::any& a) { return nlohmann::json(std::any_cast<const T&>(a)); };
    } else {
      ResultJSON = nullptr;
    }
  }
};

}  // namespace monitoring::core
