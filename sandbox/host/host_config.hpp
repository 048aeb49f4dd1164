#pragma once
// The host's files as the stand-in host writes them: the configuration
// directory, the host file config.json (keys in record order, two-blank
// indent, no trailing newline, "<", ">" and "&" escaped), and sandbox.env
// beside it, the environment every plugin run gets.
#include <string>

#include <nlohmann/json.hpp>

#include "base/error.hpp"
#include "server/env_line.hpp"

namespace monitoring::sandbox::host {

// CORVANCLOUD_CONFIG_HOME; else .corvancloud, else .nimbrel under the home
// (CORVANCLOUD_HOME, NIMBREL_HOME, HOME), whichever exists, .corvancloud when neither does.
std::string ConfigDir();
std::string HostFilePath();
std::string SandboxEnvPath();

// Every key of the host record, in record order, with empty values.
nlohmann::ordered_json EmptyHostRecord();
// The host file, or the empty record when there is none; known keys missing
// from the file are filled in, unknown ones kept.
Result<nlohmann::ordered_json> LoadHostFile();
Status SaveHostFile(const nlohmann::ordered_json& record);
// The host encoder's text: indent 2, "<", ">", "&", U+2028 and U+2029 escaped, no newline at the end.
std::string EncodeHostDocument(const nlohmann::ordered_json& record);

Status SaveSandboxEnv(const EnvEntries& entries);
Result<EnvEntries> LoadSandboxEnv();

}  // namespace monitoring::sandbox::host
