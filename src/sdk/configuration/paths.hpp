#pragma once
// Where the host keeps its configuration. Every path is recomputed on each
// call from the environment, so a changed variable takes effect at once.

#include <string>

namespace monitoring::sdk::configuration {

// HOMEDRIVE+HOMEPATH, else USERPROFILE, else HOME (else the password
// database's home directory).
std::string UserHomeDir();
// EnvConfigHome if set, else UserHomeDir().
std::string homeDir();
// EnvConfigDir if set; else homeDir()/.corvancloud when it exists; else
// homeDir()/.nimbrel (which may not exist yet).
std::string ConfigDir();
std::string ConfigFilePath();
std::string CFHome();
std::string CFConfigDir();
std::string CFConfigFilePath();

// True when the path's status can be read; any failure yields false.
bool FileExists(const std::string& path);
// The folder that holds path ("" when it names none).
std::string ParentDir(const std::string& path);

// The value of EnvConfigDir when it is set and nothing exists at that path
// (a typo, say); empty otherwise. Such a directory holds no session, and
// nothing should be created there on the strength of a typo.
std::string MissingConfigDir();

// Joins with "/" and cleans the result lexically ("a//b/" -> "a/b").
std::string JoinPath(const std::string& a, const std::string& b);

}  // namespace monitoring::sdk::configuration
