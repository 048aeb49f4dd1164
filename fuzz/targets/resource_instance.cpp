// A resource instance answer to the parameter update, decoded by the resource
// controller client as it arrives from the service, as a success and as an
// error answer.

#include <cstdint>

#include "core/core.hpp"
#include "platformservices/resourcecontrollerv2/resource_controller_v2.hpp"
#include "support/fuzz_support.hpp"

namespace {

namespace rc = monitoring::platformservices::resourcecontrollerv2;
using monitoring::fuzz::Check;

void Run(int status, std::string_view body) {
  auto transport = monitoring::fuzz::AnsweringTransport(status, std::string(body));
  rc::ResourceControllerV2Options options;
  options.URL = "https://controller.invalid";
  options.Authenticator = *monitoring::core::NewBearerTokenAuthenticator("token");
  options.Transport = transport;
  auto client = rc::NewResourceControllerV2(options);
  Check(client.has_value(), "resource controller client builds");
  auto update = rc::NewUpdateResourceInstanceOptions("8d7a1e0c-1f2e-4b6a-9c3d-5e7f9a1b2c3d")
                    .SetParameters({{"default_receiver", true}});
  auto reply = (*client)->UpdateResourceInstance(&update);
  if (!reply) return;
  Check(status / 100 == 2, "only a success status decodes");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto body = monitoring::fuzz::AsText(data, size);
  monitoring::fuzz::NoThrow("resource instance answer", [&] {
    Run(200, body);
    Run(500, body);
  });
  return 0;
}
