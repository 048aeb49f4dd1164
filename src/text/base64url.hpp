#pragma once
// base64url ("-" and "_" alphabet), the encoding of the parts of a JSON web
// token. Bits after the last whole byte are ignored, as lenient decoders do.

#include <string>
#include <string_view>

#include "base/error.hpp"

namespace monitoring::text {

enum class Base64Padding {
  Forbidden,  // unpadded only: a "=" is an illegal character
  Optional,   // "=" padding accepted when it completes a block of four
};

// Errors read "illegal base64 data at input byte N".
Result<std::string> DecodeBase64URL(std::string_view text, Base64Padding padding);

}  // namespace monitoring::text
