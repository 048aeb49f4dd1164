// Token service answers: the IAM token service's and the UAA server's,
// decoded by their clients as they arrive (success bodies into tokens, error
// bodies into the typed refusals), for a refresh grant and, on the UAA side,
// the IAM connection.

#include <cstdint>

#include "sdk/authentication/iam/iam.hpp"
#include "sdk_surface/authentication/uaa/uaa.hpp"
#include "sdk/rest/client.hpp"
#include "support/fuzz_support.hpp"

namespace {

namespace iam = monitoring::sdk::authentication::iam;
namespace uaa = monitoring::sdk::authentication::uaa;
using monitoring::fuzz::Check;

monitoring::sdk::rest::Client Answering(int status, std::string_view body) {
  return monitoring::sdk::rest::NewClient(monitoring::fuzz::AnsweringTransport(status, std::string(body)));
}

void Run(int status, std::string_view body) {
  auto iamClient = iam::NewClient(iam::DefaultConfig("https://iam.invalid"), Answering(status, body));
  auto iamToken = iamClient->GetToken(iam::RefreshTokenRequest("refresh-token"));
  if (iamToken) Check(status / 100 == 2, "only a success status gives an IAM token");

  auto uaaClient = uaa::NewClient(uaa::DefaultConfig("https://uaa.invalid"), Answering(status, body));
  auto uaaToken = uaaClient->GetToken(uaa::RefreshTokenRequest("refresh-token"));
  if (uaaToken) Check(status / 100 == 2, "only a success status gives a UAA token");
  (void)uaaClient->ConnectToIAM("Bearer access-token");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto body = monitoring::fuzz::AsText(data, size);
  monitoring::fuzz::NoThrow("token service answers", [&] {
    Run(200, body);
    Run(400, body);
    Run(401, body);
  });
  return 0;
}
