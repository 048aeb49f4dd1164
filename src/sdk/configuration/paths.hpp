#pragma once
// Where the host keeps its configuration. Every path is recomputed on each
// call from the environment (the process's unless one is given), so a
// changed variable takes effect at once.

#include <string>

#include "base/environment.hpp"
#include "sdk/configuration/env.hpp"

namespace monitoring::sdk::configuration {

// HOMEDRIVE+HOMEPATH, else USERPROFILE, else HOME (else the password
// database's home directory).
std::string UserHomeDir(const Environment& environment = ProcessEnvironment());
// EnvConfigHome if set, else UserHomeDir().
std::string homeDir(const Environment& environment = ProcessEnvironment());
// EnvConfigDir if set; else homeDir()/.corvancloud when it exists; else
// homeDir()/.nimbrel (which may not exist yet).
std::string ConfigDir(const Environment& environment = ProcessEnvironment());
std::string ConfigFilePath(const Environment& environment = ProcessEnvironment());
std::string CFHome(const Environment& environment = ProcessEnvironment());
std::string CFConfigDir(const Environment& environment = ProcessEnvironment());
std::string CFConfigFilePath(const Environment& environment = ProcessEnvironment());

// True when the path's status can be read; any failure yields false.
bool FileExists(const std::string& path);
// The folder that holds path ("" when it names none).
std::string ParentDir(const std::string& path);

// The value of EnvConfigDir when it is set and nothing exists at that path
// (a typo, say); empty otherwise. Such a directory holds no session, and
// nothing should be created there on the strength of a typo.
std::string MissingConfigDir(const Environment& environment = ProcessEnvironment());

// Joins with "/" and cleans the result lexically ("a//b/" -> "a/b").
std::string JoinPath(const std::string& a, const std::string& b);

}  // namespace monitoring::sdk::configuration
