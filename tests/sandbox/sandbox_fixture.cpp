/*
 * Defines the fixture's Base64 helper using the server's own encoder.
 */
#include "sandbox_fixture.hpp"

#include "server/crypto_text.hpp"

namespace monitoring::sandbox {

std::string SandboxFixture::base64(const std::string& text) { return Base64Encode(text); }

}  // namespace monitoring::sandbox
