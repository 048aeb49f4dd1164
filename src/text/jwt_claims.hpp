#pragma once
// Reading the parts of a JSON web token ("<header>.<claims>.<signature>",
// each base64url) without checking its signature: the services verify
// tokens, the program only reads what a token says about itself (its expiry,
// the user and account it names). Every reader of a token goes through here;
// how many pieces a token must have, which padding is allowed and what a
// failure means stays with each caller.

#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/error.hpp"
#include "text/base64url.hpp"

namespace monitoring::text {

// The pieces between the dots, as many as there are ("a.b" gives two).
std::vector<std::string_view> SplitJwt(std::string_view token);

// A decoded piece read as a JSON object through the bounded JSON reader,
// keys in the order written. Decode errors: not JSON, or not an object.
Result<nlohmann::ordered_json> ParseJwtObject(std::string_view bytes);

// A piece base64url-decoded and read as above; fails on bad base64url too.
Result<nlohmann::ordered_json> DecodeJwtObject(std::string_view piece, Base64Padding padding);

}  // namespace monitoring::text
