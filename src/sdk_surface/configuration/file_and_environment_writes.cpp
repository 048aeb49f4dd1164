// Writes of the SDK configuration that only other programs make: a whole
// file written without regard to what it held (the plugin saves the host
// file only while it is the one it read), the stamp of a typed write of the
// host file, and the environment set for child processes. Declared in the
// configuration module.

#include <cstring>
#include <string>
#include <string_view>

#include "sdk/configuration/atomic_file.hpp"
#include "sdk/configuration/env.hpp"
#include "sdk/configuration/qv_config_data.hpp"
#include "sdk/configuration/version.hpp"
#include "os/surface/environment_writes.hpp"

namespace monitoring::sdk::configuration {

Status WriteFileAtomic(const std::string& path, std::string_view bytes, unsigned mode) {
  auto written = WriteFileAtomicIf(path, bytes, mode, {});
  if (!written) return std::unexpected(written.error());
  return {};
}

void QVConfigData::StampForTypedWrite() { SDKVersion = Version.String(); }

Status Env::Set(const std::string& value) const {
  for (const auto& name : names) {
    if (const int error = os::Setenv(name.c_str(), value.c_str()); error != 0) {
      return Fail("setenv " + name + ": " + std::strerror(error), ErrorKind::Io);
    }
  }
  return {};
}

}  // namespace monitoring::sdk::configuration
