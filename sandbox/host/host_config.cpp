/*
 * Locates the configuration directory from environment variables and the home directory, and reads
 * and writes the two files kept there: the host record config.json and sandbox.env. LoadHostFile
 * starts from EmptyHostRecord and overlays what the file holds, so a successful load carries every
 * known key. SaveHostFile passes the record through EncodeHostDocument and writePrivate, which
 * creates the directory and replaces the file atomically with mode 0600. The env file is written
 * and read through FormatEnvLine and ParseEnvLine. Every path is recomputed from the environment
 * on each call, so a changed variable takes effect at once.
 */
#include "host_config.hpp"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "sdk/configuration/atomic_file.hpp"

namespace monitoring::sandbox::host {
namespace fs = std::filesystem;
namespace {

// An unset variable and one set to the empty string both give an empty string, so callers treat
// them alike.
std::string env(const char* name) {
  const char* value = std::getenv(name);
  return value == nullptr ? "" : value;
}

// The first of the three variables with a non-empty value wins; with none set, the current
// directory "." serves as the home.
std::string homeDir() {
  for (const char* name : {"CORVANCLOUD_HOME", "NIMBREL_HOME", "HOME"}) {
    if (!env(name).empty()) return env(name);
  }
  return ".";
}

// Replaced atomically (temporary file, fsync, rename), as the plugin saves:
// a plugin reading the file meanwhile sees the old or the new document,
// never an empty or half-written one.
Status writePrivate(const std::string& path, const std::string& content) {
  std::error_code ec;
  fs::path dir = fs::path(path).parent_path();
  // A bare file name has an empty parent, and then there is no directory to create.
  if (!dir.empty()) {
    fs::create_directories(dir, ec);
    if (ec) return Fail("cannot create " + dir.string() + ": " + ec.message(), ErrorKind::Io);
  }
  // Mode 0600 keeps the file readable by its owner only, since the host record carries the IAM
  // tokens.
  if (auto written = sdk::configuration::WriteFileAtomic(path, content, 0600); !written) {
    return Fail("cannot write " + path + ": " + written.error().message, ErrorKind::Io);
  }
  return {};
}

// Binary mode returns the bytes unchanged; a missing or unreadable file is an Io error, and an
// empty file gives an empty string.
Result<std::string> readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return Fail("cannot read " + path, ErrorKind::Io);
  std::stringstream buffer;
  buffer << in.rdbuf();
  return buffer.str();
}

// The search resumes just past the inserted text, so nothing the replacement put in is scanned
// again and the loop always ends.
void replaceAll(std::string& text, std::string_view from, std::string_view to) {
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
}

}  // namespace

// The config-home variable wins outright, even when that directory does not exist; otherwise an
// existing .corvancloud beats an existing .nimbrel, and a first setup gets .corvancloud.
std::string ConfigDir() {
  if (!env("CORVANCLOUD_CONFIG_HOME").empty()) return env("CORVANCLOUD_CONFIG_HOME");
  fs::path home = homeDir();
  if (fs::exists(home / ".corvancloud")) return (home / ".corvancloud").string();
  if (fs::exists(home / ".nimbrel")) return (home / ".nimbrel").string();
  return (home / ".corvancloud").string();
}

std::string HostFilePath() { return (fs::path(ConfigDir()) / "config.json").string(); }

std::string SandboxEnvPath() { return (fs::path(ConfigDir()) / "sandbox.env").string(); }

// ordered_json keeps insertion order, so this is the key order of a freshly written file; unknown
// keys read later from disk are appended after these.
nlohmann::ordered_json EmptyHostRecord() {
  nlohmann::ordered_json r;
  for (const char* key : {"APIEndpoint", "ConsoleEndpoint", "CloudType", "CloudName", "Region", "RegionID",
                          "IAMEndpoint", "IAMToken", "IAMRefreshToken"}) {
    r[key] = "";
  }
  r["Account"] = {{"GUID", ""}, {"Name", ""}, {"Owner", ""}};
  r["ResourceGroup"] = {{"GUID", ""}, {"Name", ""}, {"State", ""}, {"Default", false}, {"QuotaID", ""}};
  r["LoginAt"] = "0001-01-01T00:00:00Z";
  r["CFEETargeted"] = false;
  r["CFEEEnvID"] = "";
  r["PluginRepos"] = nullptr;
  r["SSLDisabled"] = false;
  r["Locale"] = "";
  r["Trace"] = "";
  r["ColorEnabled"] = "";
  r["HTTPTimeout"] = 0;
  r["CLIInfoEndpoint"] = "";
  r["CheckCLIVersionDisabled"] = false;
  r["UsageStatsDisabled"] = false;
  r["SDKVersion"] = "";
  r["UpdateCheckInterval"] = 0;
  r["UpdateRetryCheckInterval"] = 0;
  r["UpdateNotificationInterval"] = 0;
  return r;
}

Result<nlohmann::ordered_json> LoadHostFile() {
  std::string path = HostFilePath();
  nlohmann::ordered_json record = EmptyHostRecord();
  // A missing file is not an error: the empty record comes back so that a first run can fill it in
  // and save it.
  if (!fs::exists(path)) return record;
  auto text = readFile(path);
  if (!text) return Fail(text.error());
  // With exceptions off, bad JSON yields a discarded value, which the is_object check below
  // rejects.
  auto stored = nlohmann::ordered_json::parse(*text, nullptr, false);
  // A broken file is left as it is: the user may want what is in it.
  if (!stored.is_object()) return Fail(path + " is not a JSON object; fix or remove it", ErrorKind::Decode);
  // Stored values replace the defaults, except that a null stored under a known key keeps the
  // typed default (a null HTTPTimeout stays 0); a null under an unknown key is kept as null.
  for (const auto& [key, value] : stored.items()) {
    if (!value.is_null() || !record.contains(key)) record[key] = value;
  }
  return record;
}

std::string EncodeHostDocument(const nlohmann::ordered_json& record) {
  // Indent of two spaces, non-ASCII written as is (ensure_ascii off), invalid UTF-8 replaced with
  // U+FFFD instead of throwing, and no trailing newline from dump.
  std::string text = record.dump(2, ' ', false, nlohmann::json::error_handler_t::replace);
  // Outside strings JSON never holds these characters, so replacing them everywhere is safe.
  replaceAll(text, "<", "\\u003c");
  replaceAll(text, ">", "\\u003e");
  replaceAll(text, "&", "\\u0026");
  // With ensure_ascii off, these two separators would otherwise be written as raw UTF-8 bytes.
  replaceAll(text, "\xE2\x80\xA8", "\\u2028");
  replaceAll(text, "\xE2\x80\xA9", "\\u2029");
  return text;
}

Status SaveHostFile(const nlohmann::ordered_json& record) {
  return writePrivate(HostFilePath(), EncodeHostDocument(record));
}

Status SaveSandboxEnv(const EnvEntries& entries) {
  // One line plus a newline; LoadSandboxEnv hands the whole text, newline included, to
  // ParseEnvLine.
  return writePrivate(SandboxEnvPath(), FormatEnvLine(entries) + "\n");
}

// A missing sandbox.env is an Io error here, unlike a missing host file, which loads as the empty
// record.
Result<EnvEntries> LoadSandboxEnv() {
  auto text = readFile(SandboxEnvPath());
  if (!text) return Fail(text.error());
  return ParseEnvLine(*text);
}

}  // namespace monitoring::sandbox::host
