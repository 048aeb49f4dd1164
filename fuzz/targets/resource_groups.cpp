// A resource group list answer, decoded by the resource manager client as it
// arrives from the service, as a success and as an error answer.

#include <cstdint>

#include "core/core.hpp"
#include "platformservices/resourcemanagerv2/resource_manager_v2.hpp"
#include "support/fuzz_support.hpp"

namespace {

namespace rm = monitoring::platformservices::resourcemanagerv2;
using monitoring::fuzz::Check;

void Run(int status, std::string_view body) {
  auto transport = monitoring::fuzz::AnsweringTransport(status, std::string(body));
  rm::ResourceManagerV2Options options;
  options.URL = "https://groups.invalid/v2";
  options.Authenticator = *monitoring::core::NewBearerTokenAuthenticator("token");
  options.Transport = transport;
  auto client = rm::NewResourceManagerV2(options);
  Check(client.has_value(), "resource manager client builds");
  auto list = rm::NewListResourceGroupsOptions();
  auto reply = (*client)->ListResourceGroups(&list);
  if (!reply) return;
  Check(status / 100 == 2, "only a success status decodes");
  if (!reply->result) return;
  // What the commands read of each group.
  for (const auto& group : reply->result->Resources) {
    (void)group.ID.value_or("");
    (void)group.Name.value_or("");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto body = monitoring::fuzz::AsText(data, size);
  monitoring::fuzz::NoThrow("resource group answer", [&] {
    Run(200, body);
    Run(403, body);
  });
  return 0;
}
