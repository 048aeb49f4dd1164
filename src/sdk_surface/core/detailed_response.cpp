// How a response is written as text (DetailedResponse::String): for
// programs that print whole responses; the plugin never does. Declared with the record in the service core.

#include "core/detailed_response.hpp"

#include "text/json_text.hpp"

namespace monitoring::core {
namespace {

std::string Base64(const std::string& bytes) {
  static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  size_t i = 0;
  for (; i + 2 < bytes.size(); i += 3) {
    unsigned n = (static_cast<unsigned char>(bytes[i]) << 16) | (static_cast<unsigned char>(bytes[i + 1]) << 8) |
                 static_cast<unsigned char>(bytes[i + 2]);
    out += kAlphabet[(n >> 18) & 63];
    out += kAlphabet[(n >> 12) & 63];
    out += kAlphabet[(n >> 6) & 63];
    out += kAlphabet[n & 63];
  }
  if (i < bytes.size()) {
    unsigned n = static_cast<unsigned char>(bytes[i]) << 16;
    if (i + 1 < bytes.size()) n |= static_cast<unsigned char>(bytes[i + 1]) << 8;
    out += kAlphabet[(n >> 18) & 63];
    out += kAlphabet[(n >> 12) & 63];
    out += i + 1 < bytes.size() ? kAlphabet[(n >> 6) & 63] : '=';
    out += '=';
  }
  return out;
}

nlohmann::json ResultAsJSON(const DetailedResponse& response) {
  const std::any& result = response.Result;
  if (!result.has_value()) return nullptr;
  if (response.ResultJSON) return response.ResultJSON(result);
  if (const auto* json = std::any_cast<nlohmann::json>(&result)) return *json;
  if (const auto* text = std::any_cast<std::string>(&result)) return *text;
  return nullptr;
}

// The shared writer indents by two blanks; every leading blank of an indented
// JSON line is indentation (strings never hold raw newlines), so doubling them
// gives four.
std::string IndentByFour(const std::string& twoBlank) {
  std::string out;
  out.reserve(twoBlank.size() * 2);
  bool lineStart = true;
  for (char c : twoBlank) {
    if (lineStart && c == ' ') {
      out += "  ";
      continue;
    }
    lineStart = c == '\n';
    out += c;
  }
  return out;
}

}  // namespace

std::string DetailedResponse::String() const {
  try {
    nlohmann::ordered_json out;
    out["StatusCode"] = StatusCode;
    nlohmann::json headers = nlohmann::json::object();
    for (const auto& [name, values] : Headers) headers[name] = values;
    out["Headers"] = Headers.empty() ? nlohmann::json(nullptr) : headers;
    out["Result"] = ResultAsJSON(*this);
    out["RawResult"] = RawResult.empty() ? nlohmann::json(nullptr) : nlohmann::json(Base64(RawResult));
    return IndentByFour(text::ToJSONText(out, {.indent = true})) + "\n";
  } catch (const std::exception& e) {
    return "Error marshalling DetailedResponse instance: " + std::string(e.what());
  }
}

}  // namespace monitoring::core
