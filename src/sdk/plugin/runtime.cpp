#include "sdk/plugin/runtime.hpp"

#include "os/console.hpp"
#include "sdk/i18n/locale_choice.hpp"

namespace monitoring::sdk::plugin {
namespace {

// The host reads the answer as one piece; a failed or short write has no
// one to be reported to.
void writeAnswer(const std::string& bytes) {
  (void)os::WriteAll(os::kStandardOutput, bytes);
}

}  // namespace

bool isMetadataRequest(const std::vector<std::string>& args) {
  return args.size() == 1 && args.front() == MetadataRequest;
}

PluginMetadata fillMetadata(PluginMetadata metadata) {
  metadata.SDKVersion = RuntimeSDKVersion;
  return metadata;
}

std::string MetadataAnswer(Plugin& plugin) { return EncodeMetadataJSON(fillMetadata(plugin.GetMetadata())); }

void StartWithArgs(Plugin& plugin, const std::vector<std::string>& args,
                   std::shared_ptr<configuration::ReadWriter> repository) {
  if (isMetadataRequest(args)) {
    writeAnswer(MetadataAnswer(plugin));
    return;
  }
  // The context needs no plugin name: this plugin keeps nothing in a
  // directory of its own, so its metadata is not asked for again.
  auto context = InitPluginContext(std::move(repository));
  i18n::SelectLocale(context->Locale());
  plugin.Run(*context, args);
}

}  // namespace monitoring::sdk::plugin
