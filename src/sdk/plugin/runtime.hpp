#pragma once
// The plugin runtime: the thin layer between the process entry and a plugin
// object. A start with the single argument "SendMetadata" answers the host's
// metadata request on standard output; any other start builds the plugin
// context over the host's configuration and hands the arguments to the
// plugin's Run.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "sdk/plugin/context.hpp"
#include "sdk/plugin/metadata.hpp"

namespace monitoring::sdk::plugin {

// What a plugin object implements.
class Plugin {
 public:
  virtual ~Plugin() = default;
  // The plugin's metadata; no side effects. Called for the metadata answer.
  virtual PluginMetadata GetMetadata() = 0;
  // Runs one command. Reports its own failures; may end the process.
  virtual void Run(PluginContext& context, const std::vector<std::string>& args) = 0;
};

// The metadata request keyword, compared byte for byte.
inline constexpr std::string_view MetadataRequest = "SendMetadata";

// The runtime's SDK version, reported to the host as the plugin's.
inline constexpr VersionType RuntimeSDKVersion{0, 3, 0};

// Process entry: StartWithArgs with the arguments after the program's path.
// `repository`: the host configuration opened at start-up, or null.
// Defined in the SDK surface (sdk_surface/plugin/start.cpp).
void Start(Plugin& plugin, int argc, const char* const* argv,
           std::shared_ptr<configuration::ReadWriter> repository = nullptr);

// Answers the metadata request, or runs a command: builds the context,
// selects the runtime catalogue for the host's Locale, calls Run with the
// arguments unchanged. Returns unless the plugin ended the process.
void StartWithArgs(Plugin& plugin, const std::vector<std::string>& args,
                   std::shared_ptr<configuration::ReadWriter> repository = nullptr);

// True exactly for the single argument "SendMetadata".
bool isMetadataRequest(const std::vector<std::string>& args);

// The metadata with SDKVersion set to the runtime's, whatever it held.
PluginMetadata fillMetadata(PluginMetadata metadata);

// The bytes of the metadata answer: compact JSON, no line break.
std::string MetadataAnswer(Plugin& plugin);

}  // namespace monitoring::sdk::plugin
