/*
 * Splits a token at its dots and turns one piece into an ordered JSON object. DecodeJwtObject
 * base64url-decodes the piece and hands the bytes to ParseJwtObject, which rejects any JSON value
 * that is not an object; an error from either step is returned unchanged.
 */
#include "text/jwt_claims.hpp"

#include "text/json_parse.hpp"

namespace monitoring::text {

// An empty token gives one empty piece, and empty pieces are kept: "a..b" gives three pieces with
// an empty middle one, and "a." ends with an empty piece.
std::vector<std::string_view> SplitJwt(std::string_view token) {
  std::vector<std::string_view> pieces;
  std::size_t start = 0;
  while (true) {
    const std::size_t dot = token.find('.', start);
    pieces.push_back(token.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start));
    if (dot == std::string_view::npos) return pieces;
    start = dot + 1;
  }
}

Result<nlohmann::ordered_json> ParseJwtObject(std::string_view bytes) {
  auto value = ParseOrderedJSON(bytes);
  if (!value) return Fail(std::move(value.error()));
  if (!value->is_object()) return Fail("the token part is not a JSON object", ErrorKind::Decode);
  return std::move(*value);
}

Result<nlohmann::ordered_json> DecodeJwtObject(std::string_view piece, Base64Padding padding) {
  auto bytes = DecodeBase64URL(piece, padding);
  if (!bytes) return Fail(std::move(bytes.error()));
  return ParseJwtObject(*bytes);
}

}  // namespace monitoring::text
