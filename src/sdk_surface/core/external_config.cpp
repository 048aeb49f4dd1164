/*
 * Gathers a service's settings as a name-to-value map and applies them to a BaseService.
 * GetServiceProperties tries the credentials file, then the process environment, then
 * VCAP_SERVICES, and returns the first non-empty map without merging. The file and the environment
 * both go through parsePropertyStrings, which keeps only names carrying the service's prefix.
 * VCAP_SERVICES yields fixed keys plus a derived AUTH_TYPE. ConfigureService then reads URL,
 * DISABLE_SSL, ENABLE_GZIP and the retry keys from the map. Flags that aren't valid booleans are
 * ignored, and invalid numbers count as 0.
 */
#include "sdk_surface/core/external_config.hpp"

#include <charconv>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>

#include <nlohmann/json.hpp>

#include "core/base_service.hpp"
#include "core/utilities.hpp"
#include "os/environment.hpp"
#include "os/files.hpp"
#include "os/surface/environment_writes.hpp"
#include "text/ascii.hpp"
#include "text/json_parse.hpp"
#include "text/utf8_decode.hpp"

namespace monitoring::core {
namespace {

// Looked for in the working directory and then the home directory.
constexpr const char* kCredentialsFileName = "corvan-credentials.env";
// Reading stops at the first line longer than this.
constexpr size_t kMaxLine = 64 * 1024;

// White space as Unicode defines it (Go's unicode.IsSpace): the ASCII
// blanks, NEL, the no-break space and the separators of category Z.
bool isSpace(char32_t r) {
  switch (r) {
    case '\t': case '\n': case '\v': case '\f': case '\r': case ' ':
    case 0x85: case 0xA0: case 0x1680: case 0x2028: case 0x2029: case 0x202F: case 0x205F: case 0x3000:
      return true;
    default:
      // The range covers the blanks from U+2000 through U+200A.
      return r >= 0x2000 && r <= 0x200A;
  }
}

// The white space a line or value is trimmed of may be any of the above;
// bytes that are not UTF-8 are never white space.
std::string Trim(std::string_view s) {
  while (!s.empty()) {
    auto first = text::DecodeRune(s);
    if (!first.valid || !isSpace(first.rune)) break;
    s.remove_prefix(first.size);
  }
  // Steps back over up to three continuation bytes to find where the last rune begins. Example:
  // "a" followed by E3 80 80 (U+3000) moves start from 3 to 1, decodes a three-byte rune that
  // covers the tail exactly, and removes it. A stray continuation byte fails that check, so
  // trimming stops there.
  while (!s.empty()) {
    // The last rune starts at most three continuation bytes before the end.
    std::size_t start = s.size() - 1;
    while (start > 0 && s.size() - start < 4 && (static_cast<unsigned char>(s[start]) & 0xC0) == 0x80) --start;
    auto last = text::DecodeRune(s.substr(start));
    if (!last.valid || last.size != s.size() - start || !isSpace(last.rune)) break;
    s.remove_suffix(last.size);
  }
  return std::string(s);
}

// An unset variable and an empty one both give "".
std::string Env(const char* name) {
  const char* value = os::Getenv(name);
  return value ? value : "";
}

// HOMEDRIVE + HOMEPATH, else USERPROFILE, as a Windows console sees the home
// directory; else HOME, so that the lookup also works where the first two are
// never set.
std::string UserHomeDir() {
  std::string home = Env("HOMEDRIVE") + Env("HOMEPATH");
  if (home.empty()) home = Env("USERPROFILE");
  if (home.empty()) home = Env("HOME");
  return home;
}

// nullopt only when the file can't be opened; an empty file gives an empty list.
std::optional<std::vector<std::string>> ReadLines(const std::string& path) {
  std::ifstream in(path);
  if (!in) return std::nullopt;
  std::vector<std::string> lines;
  std::string line;
  while (std::getline(in, line)) {
    if (line.size() > kMaxLine) break;  // lines read so far are used
    lines.push_back(std::move(line));
  }
  return lines;
}

std::string WorkingDirectory() {
  std::error_code failed;
  // Uses "/" separators; on failure the result is "", which turns the file candidate into
  // "/corvan-credentials.env".
  const std::u8string path = std::filesystem::current_path(failed).generic_u8string();
  return failed ? "" : std::string(path.begin(), path.end());
}

std::optional<bool> ReadBool(const std::string& value) {
  // Only these exact spellings count; "yes" or " true" give nullopt.
  static const char* kTrue[] = {"1", "t", "T", "TRUE", "true", "True"};
  static const char* kFalse[] = {"0", "f", "F", "FALSE", "false", "False"};
  for (const char* t : kTrue) {
    if (value == t) return true;
  }
  for (const char* f : kFalse) {
    if (value == f) return false;
  }
  return std::nullopt;
}

int ReadInt32(const std::string& value) {
  int out = 0;
  // Text with a leading "+" or blank, trailing characters such as "3s", or a value out of int
  // range all yield 0. "-2" is accepted.
  auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), out, 10);
  if (error != std::errc() || end != value.data() + value.size()) return 0;
  return out;
}

std::string Get(const ServiceProperties& props, const char* key) {
  auto it = props.find(key);
  return it == props.end() ? "" : it->second;
}

// Assumes IsServiceDocument has accepted vcap, since entries are walked as arrays of objects. An
// entry whose "name" matches wins across all types, even when it has no credentials, and then the
// type lookup is never tried. Failing that, serviceName is taken as a type and that type's first
// entry is used. The pointer points into vcap.
const nlohmann::json* FindCredentials(const nlohmann::json& vcap, const std::string& serviceName) {
  for (const auto& [type, entries] : vcap.items()) {
    for (const auto& entry : entries) {
      auto name = entry.find("name");
      if (name != entry.end() && name->is_string() && *name == serviceName) {
        auto credentials = entry.find("credentials");
        return credentials == entry.end() ? nullptr : &*credentials;
      }
    }
  }
  auto byType = vcap.find(serviceName);
  if (byType != vcap.end() && !byType->empty()) {
    auto credentials = byType->front().find("credentials");
    return credentials == byType->front().end() ? nullptr : &*credentials;
  }
  return nullptr;
}

// A single badly shaped entry rejects the whole document, so the later lookups never meet
// unexpected types. Credential keys other than the four known ones may hold any type.
bool IsServiceDocument(const nlohmann::json& vcap) {
  if (!vcap.is_object()) return false;
  for (const auto& [type, entries] : vcap.items()) {
    if (!entries.is_array()) return false;
    for (const auto& entry : entries) {
      if (!entry.is_object()) return false;
      auto name = entry.find("name");
      if (name != entry.end() && !name->is_string() && !name->is_null()) return false;
      auto credentials = entry.find("credentials");
      if (credentials == entry.end() || credentials->is_null()) continue;
      if (!credentials->is_object()) return false;
      for (const auto& [key, value] : credentials->items()) {
        bool known = key == "url" || key == "username" || key == "password" || key == "apikey";
        if (known && !value.is_string() && !value.is_null()) return false;
      }
    }
  }
  return true;
}

}  // namespace

ServiceProperties parsePropertyStrings(const std::string& serviceName, const std::vector<std::string>& lines) {
  std::string prefix;
  for (char c : serviceName) prefix += c == '-' ? '_' : text::ToUpperAscii(c);
  prefix += '_';
  ServiceProperties props;
  for (const auto& raw : lines) {
    std::string line = Trim(raw);
    if (line.empty() || line.starts_with('#')) continue;
    auto eq = line.find('=');
    if (eq == std::string::npos) continue;
    std::string name = line.substr(0, eq);
    if (name.size() > prefix.size() && name.starts_with(prefix)) {
      props[name.substr(prefix.size())] = Trim(line.substr(eq + 1));
    }
  }
  return props;
}

// Only the first path that os::Status accepts is read, even if it holds nothing for the service. A
// file that can't be opened gives an empty map rather than moving on to the next candidate.
ServiceProperties ReadCredentialsFileProperties(const std::string& serviceName) {
  std::vector<std::string> candidates;
  if (auto named = Env("CORVAN_CREDENTIALS_FILE"); !named.empty()) candidates.push_back(named);
  candidates.push_back(WorkingDirectory() + "/" + kCredentialsFileName);
  candidates.push_back(UserHomeDir() + "/" + kCredentialsFileName);
  for (const auto& path : candidates) {
    if (!os::Status(path)) continue;
    auto lines = ReadLines(path);
    return lines ? parsePropertyStrings(serviceName, *lines) : ServiceProperties{};
  }
  return {};
}

ServiceProperties ReadEnvironmentProperties(const std::string& serviceName) {
  return parsePropertyStrings(serviceName, os::EnvironmentEntries());
}

ServiceProperties ReadVCAPServicesProperties(const std::string& serviceName) {
  std::string text = Env("VCAP_SERVICES");
  if (text.empty()) return {};
  auto parsed = text::ParseJSON(text);
  if (!parsed || !IsServiceDocument(*parsed)) return {};
  const nlohmann::json& vcap = *parsed;
  const nlohmann::json* credentials = FindCredentials(vcap, serviceName);
  if (!credentials || !credentials->is_object()) return {};
  ServiceProperties props;
  for (auto [key, name] : {std::pair{"url", "URL"}, {"username", "USERNAME"}, {"password", "PASSWORD"},
                           {"apikey", "APIKEY"}}) {
    auto it = credentials->find(key);
    // Empty or non-string values are dropped.
    if (it != credentials->end() && it->is_string() && !it->get<std::string>().empty()) props[name] = *it;
  }
  if (props.empty()) return {};
  // Example: username and password without an apikey give "basic"; an apikey, or a URL alone,
  // gives "iam".
  bool basic = !props.contains("APIKEY") && (props.contains("USERNAME") || props.contains("PASSWORD"));
  props["AUTH_TYPE"] = basic ? "basic" : "iam";
  return props;
}

ServiceProperties GetServiceProperties(const std::string& serviceName) {
  if (auto props = ReadCredentialsFileProperties(serviceName); !props.empty()) return props;
  if (auto props = ReadEnvironmentProperties(serviceName); !props.empty()) return props;
  return ReadVCAPServicesProperties(serviceName);
}

Status BaseService::ConfigureService(const std::string& serviceName) {
  // An empty name fails before any source is read. Finding no properties is a success that changes
  // nothing.
  if (serviceName.empty()) return Fail("serviceName was not specified", ErrorKind::Config);
  ServiceProperties props = GetServiceProperties(serviceName);
  if (props.empty()) return {};
  if (auto url = Get(props, "URL"); !url.empty()) {
    // A URL the service rejects ends the call before the flags are applied.
    if (auto set = SetServiceURL(url); !set) return set;
  }
  // DISABLE_SSL only acts when true, while ENABLE_GZIP is applied either way.
  if (auto disable = ReadBool(Get(props, "DISABLE_SSL")); disable && *disable) DisableSSLVerification();
  if (auto gzip = ReadBool(Get(props, "ENABLE_GZIP"))) SetEnableGzipCompression(*gzip);
  // MAX_RETRIES and RETRY_INTERVAL (in seconds) that are missing or invalid become 0.
  // EnableRetries then leaves its client's defaults in place.
  if (auto retries = ReadBool(Get(props, "ENABLE_RETRIES")); retries && *retries) {
    EnableRetries(ReadInt32(Get(props, "MAX_RETRIES")),
                  std::chrono::seconds(ReadInt32(Get(props, "RETRY_INTERVAL"))));
  }
  return {};
}

}  // namespace monitoring::core
