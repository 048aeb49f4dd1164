/*
 * Implements the host's commands. Login, target and logout read and rewrite the host's JSON
 * session record through LoadHostFile and SaveHostFile, while the plugin commands go through the
 * plugin registry. Login trades an API key for tokens, fills the record's session fields, picks a
 * resource group and region, and saves the sandbox variables. RunPlugin later puts those variables
 * back into the environment before it replaces the process with the plugin. Target reuses the
 * stored token and renews it once when the groups call is refused for authentication. Each command
 * prints its own progress and answers an exit status, reporting failures through failed on
 * standard error.
 */
#include "host_commands.hpp"

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <iostream>
#include <map>

#include "host_config.hpp"
#include "platform_client.hpp"
#include "plugin_registry.hpp"
#include "text/visible.hpp"

namespace monitoring::sandbox::host {
namespace {

// Environment variables copied into the sandbox environment file at login, so that a plugin
// started later sees them; IAM_ENDPOINT is taken from the login endpoint rather than from the
// environment.
constexpr const char* kSandboxVariables[] = {
    "MONITORING_GLOBAL_SEARCH_URL", "MONITORING_RESOURCE_CONTROLLER_URL", "MONITORING_RESOURCE_MANAGER_URL",
    "MONITORING_ALERTS_DOMAIN",     "SSL_CERT_FILE",                      "IAM_ENDPOINT",
    "MONITORING_IAM_CLIENT_SECRET"};

// Prints FAILED and the message on standard error and yields exit status 1, so callers can write
// return failed(...).
int failed(const std::string& message) {
  std::cerr << "FAILED\n" << message << "\n\n";
  return 1;
}

// An unset variable and an empty one both read as empty text, so callers cannot tell them apart.
std::string env(const char* name) {
  const char* value = std::getenv(name);
  return value == nullptr ? "" : value;
}

// Flags as "-x VALUE" or "--name VALUE"; `names` maps every spelling to one key.
bool parseOptions(const Args& args, const std::map<std::string, std::string>& names,
                  std::map<std::string, std::string>& out) {
  // Each recognised flag consumes the next word as its value; an unknown word, or a flag in last
  // place with no value, stops parsing with false. Example: {"-r","eu-de","-g"} stores
  // region=eu-de, then fails on the trailing -g. A repeated flag keeps its last value.
  for (std::size_t i = 0; i < args.size(); ++i) {
    auto it = names.find(args[i]);
    if (it == names.end() || i + 1 >= args.size()) {
      std::cerr << "Incorrect usage: unexpected " << args[i] << "\n";
      return false;
    }
    out[it->second] = args[++i];
  }
  return true;
}

// strftime's %z gives an offset such as +0200; a zero offset becomes Z, any other gets a colon
// before its last two digits, so ...T10:00:00+0200 becomes ...T10:00:00+02:00.
std::string nowRfc3339() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char buffer[40];
  std::strftime(buffer, sizeof buffer, "%Y-%m-%dT%H:%M:%S%z", &local);
  std::string text = buffer;
  if (text.ends_with("+0000")) return text.substr(0, text.size() - 5) + "Z";
  return text.substr(0, text.size() - 2) + ":" + text.substr(text.size() - 2);
}

std::string lower(std::string text) {
  // Each char is cast through unsigned char so that bytes above 127 never reach tolower as
  // negative values.
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return (char)std::tolower(c); });
  return text;
}

// The group named `name` (any letter case), or the account's default group when `name` is empty.
const nlohmann::json* pickGroup(const nlohmann::json& groups, const std::string& name) {
  for (const auto& g : groups) {
    // With an empty name, the first group whose default field is true wins; otherwise, the first
    // whose name matches when both sides are lowercased. When nothing matches, including for an
    // empty list, the result is null.
    if (name.empty() ? g.value("default", false) : lower(g.value("name", "")) == lower(name)) return &g;
  }
  return nullptr;
}

void setGroup(nlohmann::ordered_json& record, const nlohmann::json& g) {
  // Missing group fields are stored as empty text or false, so the record always carries all five
  // keys.
  record["ResourceGroup"] = {{"GUID", g.value("id", "")},     {"Name", g.value("name", "")},
                             {"State", g.value("state", "")}, {"Default", g.value("default", false)},
                             {"QuotaID", g.value("quota_id", "")}};
}

void setRegion(nlohmann::ordered_json& record, const std::string& region) {
  record["Region"] = region;
  // An empty region leaves RegionID empty too; otherwise the region follows a fixed prefix, so
  // eu-de gives corvan:public:eu-de.
  record["RegionID"] = region.empty() ? "" : "corvan:public:" + region;
}

// The groups of the logged-in account, renewing the access token once when it has expired.
Result<nlohmann::json> groupsWithRenewal(const PlatformClient& client, nlohmann::ordered_json& record) {
  std::string stored = record.value("IAMToken", "");
  // The stored token has the form 'TYPE ACCESS', and only the part after the first space is sent;
  // text without a space is sent whole.
  std::string token = stored.substr(stored.find(' ') == std::string::npos ? 0 : stored.find(' ') + 1);
  auto groups = client.ResourceGroups(token);
  // Only an authentication error leads to renewal; a success or any other error is returned
  // unchanged.
  if (groups || !groups.error().is(ErrorKind::Authentication)) return groups;
  auto renewed = client.Refresh(record.value("IAMRefreshToken", ""));
  if (!renewed) return Fail("the session has expired; log in again with 'corvancloud login'");
  // The renewed pair goes into the record, which the caller must still save; if the second groups
  // call fails, it is not retried.
  record["IAMToken"] = renewed->type + " " + renewed->access;
  record["IAMRefreshToken"] = renewed->refresh;
  return client.ResourceGroups(renewed->access);
}

std::string apiKey(const std::map<std::string, std::string>& options) {
  // The --apikey flag comes first, then CORVANCLOUD_API_KEY when it is non-empty, then the second
  // variable, which may itself be empty.
  if (options.contains("apikey")) return options.at("apikey");
  if (!env("CORVANCLOUD_API_KEY").empty()) return env("CORVANCLOUD_API_KEY");
  return env("NIMBREL_API_KEY");
}

// Variables that are unset or empty are left out of the saved entries.
Status saveSandboxEnvironment(const std::string& endpoint) {
  EnvEntries entries;
  for (const char* name : kSandboxVariables) {
    std::string value = std::string(name) == "IAM_ENDPOINT" ? endpoint : env(name);
    if (!value.empty()) entries.emplace_back(name, value);
  }
  return SaveSandboxEnv(entries);
}

void fillSession(nlohmann::ordered_json& record, const std::string& endpoint, const TokenPair& tokens) {
  // Account details come from the access token's claims; a missing claim gives empty text, so a
  // token with no name yields "'s Account".
  nlohmann::json claims = TokenClaims(tokens.access);
  record["APIEndpoint"] = endpoint;
  record["IAMEndpoint"] = endpoint;
  record["CloudType"] = "public";
  record["CloudName"] = "corvan-sandbox";
  record["IAMToken"] = tokens.type + " " + tokens.access;
  record["IAMRefreshToken"] = tokens.refresh;
  record["Account"] = {{"GUID", claims.value("account", nlohmann::json::object()).value("bss", "")},
                       {"Name", claims.value("name", "") + "'s Account"},
                       {"Owner", claims.value("email", "")}};
  // The login time is local time with its offset.
  record["LoginAt"] = nowRfc3339();
  record["SDKVersion"] = "0.3.0";
}

// Every name and description is the plugin's own text: shown, never obeyed
// by the terminal.
std::string metadataText(const nlohmann::ordered_json& meta) {
  // Versions go through VersionText, while names and descriptions pass through text::Visible
  // before they reach the output.
  auto version = [](const nlohmann::ordered_json& v) { return VersionText(v); };
  std::string out = "Plugin Name:                  " + text::Visible(meta.value("Name", "")) + "\n";
  out += "Plugin Version:               " + version(meta.value("Version", nlohmann::ordered_json())) + "\n";
  out += "Plugin SDK Version:           " + version(meta.value("SDKVersion", nlohmann::ordered_json())) + "\n";
  out += "Minimal CLI version required: " + version(meta.value("MinCliVersion", nlohmann::ordered_json())) + "\n";
  out += "Commands:\n";
  std::vector<std::pair<std::string, std::string>> rows;
  std::size_t width = 0;
  for (const auto& c : meta.value("Commands", nlohmann::ordered_json::array())) {
    // Entries that are not objects, or that are marked Hidden, are left out of the table.
    if (!c.is_object() || c.value("Hidden", false)) continue;
    std::string name = text::Visible(c.value("Namespace", "") + " " + c.value("Name", ""));
    // The width is measured on the already-visible name, so every description starts three spaces
    // after the longest name.
    width = std::max(width, name.size());
    rows.emplace_back(name, text::Visible(c.value("Description", "")));
  }
  for (const auto& [name, description] : rows) {
    // Example: with names of lengths 3 and 4, the width is 4, so the first row gets 4 spaces of
    // padding and the second gets 3.
    out += "  " + name + std::string(width - name.size() + 3, ' ') + description + "\n";
  }
  return out;
}

}  // namespace

std::string DevelopmentPluginPath() { return env("CORVANCLOUD_PLUGIN_PATH"); }

int Login(const Args& args) {
  std::map<std::string, std::string> options;
  if (!parseOptions(args, {{"--apikey", "apikey"}, {"-a", "endpoint"}, {"-r", "region"}, {"-g", "group"}},
                    options)) {
    return 1;
  }
  // An explicit -a takes precedence over IAM_ENDPOINT.
  std::string endpoint = options.contains("endpoint") ? options["endpoint"] : env("IAM_ENDPOINT");
  if (endpoint.empty()) return failed("No endpoint: give -a URL or set IAM_ENDPOINT (the sandbox prints it).");
  std::string key = apiKey(options);
  if (key.empty()) return failed("No API key: give --apikey KEY or set CORVANCLOUD_API_KEY.");
  auto client = PlatformClient::Create(endpoint);
  if (!client) return failed(client.error().message);
  std::cout << "API endpoint: " << endpoint << "\nAuthenticating...\n";
  auto tokens = client->LoginWithApiKey(key);
  if (!tokens) return failed("Unable to authenticate: " + tokens.error().message);
  // The record is loaded only after authentication succeeds, and nothing is saved before the end,
  // so a failed login leaves the host file as it was.
  auto record = LoadHostFile();
  if (!record) return failed(record.error().message);
  fillSession(*record, endpoint, *tokens);
  auto groups = client->ResourceGroups(tokens->access);
  if (!groups) return failed(groups.error().message);
  // When -g was absent, options["group"] inserts an empty value, which makes pickGroup fall back
  // to the account's default group.
  const nlohmann::json* group = pickGroup(*groups, options["group"]);
  if (group == nullptr && !options["group"].empty()) return failed("Resource group " + options["group"] + " not found");
  // With no group named and no default group, the record keeps whatever ResourceGroup it already
  // held.
  if (group != nullptr) setGroup(*record, *group);
  // Without -r, the region is reset to us-south rather than kept from the earlier session.
  setRegion(*record, options.contains("region") ? options["region"] : "us-south");
  if (auto ok = SaveHostFile(*record); !ok) return failed(ok.error().message);
  // The host file is saved before the sandbox environment, so a failure here still leaves the new
  // session saved.
  if (auto ok = saveSandboxEnvironment(endpoint); !ok) return failed(ok.error().message);
  std::cout << "OK\n\nUser:            " << (*record)["Account"]["Owner"].get<std::string>()
            << "\nAccount:         " << (*record)["Account"]["GUID"].get<std::string>()
            << "\nResource group:  " << (*record)["ResourceGroup"]["Name"].get<std::string>()
            << "\nRegion:          " << (*record)["Region"].get<std::string>() << "\n";
  return 0;
}

int Target(const Args& args) {
  std::map<std::string, std::string> options;
  if (!parseOptions(args, {{"-r", "region"}, {"-g", "group"}}, options)) return 1;
  auto record = LoadHostFile();
  if (!record) return failed(record.error().message);
  // A record without a stored token counts as not logged in.
  if (record->value("IAMToken", "").empty()) return failed("Not logged in. Use 'corvancloud login' to log in.");
  // A region change needs no call to the service.
  if (options.contains("region")) setRegion(*record, options["region"]);
  if (options.contains("group")) {
    // The client is built only when a group change needs the service, using the endpoint stored at
    // login.
    auto client = PlatformClient::Create(record->value("IAMEndpoint", ""));
    if (!client) return failed(client.error().message);
    // Any renewed tokens land in the record and are saved below, together with the new group.
    auto groups = groupsWithRenewal(*client, *record);
    if (!groups) return failed(groups.error().message);
    const nlohmann::json* group = pickGroup(*groups, options["group"]);
    // An empty -g value also reaches pickGroup, which then selects the default group.
    if (group == nullptr) return failed("Resource group " + options["group"] + " not found");
    setGroup(*record, *group);
  }
  if (auto ok = SaveHostFile(*record); !ok) return failed(ok.error().message);
  std::cout << "Targeted region:         " << record->value("Region", "") << "\n"
            << "Targeted resource group: " << (*record)["ResourceGroup"].value("Name", "") << "\n";
  return 0;
}

int Logout(const Args&) {
  auto record = LoadHostFile();
  if (!record) return failed(record.error().message);
  nlohmann::ordered_json empty = EmptyHostRecord();
  // Only the token, refresh token, account and group keys are reset to the empty record's values;
  // endpoints, region and the other keys survive logout.
  for (const char* key : {"IAMToken", "IAMRefreshToken", "Account", "ResourceGroup"}) (*record)[key] = empty[key];
  if (auto ok = SaveHostFile(*record); !ok) return failed(ok.error().message);
  std::cout << "Logging out...\nOK\n";
  return 0;
}

int PluginInstall(const Args& args) {
  // -f is recognised only as the first word and lets InstallPlugin replace an existing plugin;
  // exactly one path must remain after it.
  bool replace = !args.empty() && args.front() == "-f";
  Args rest(args.begin() + (replace ? 1 : 0), args.end());
  if (rest.size() != 1) {
    std::cerr << "Incorrect usage: corvancloud plugin install [-f] PATH\n";
    return 1;
  }
  std::cout << "Installing binary...\n";
  auto plugin = InstallPlugin(rest[0], replace);
  if (!plugin) return failed(plugin.error().message);
  // The message names the directory that holds the installed binary, not the binary itself.
  std::cout << "OK\nPlugin " << plugin->name << " " << VersionText(plugin->metadata.value("Version", nlohmann::ordered_json()))
            << " was successfully installed into " << std::filesystem::path(plugin->location).parent_path().string()
            << ". Use 'corvancloud plugin show " << plugin->name << "' to show its details.\n";
  return 0;
}

int PluginList(const Args& args) {
  if (!args.empty()) {
    std::cerr << "Incorrect usage: corvancloud plugin list\n";
    return 1;
  }
  auto plugins = InstalledPlugins();
  if (!plugins) return failed(plugins.error().message);
  std::cout << "Listing installed plugins...\n\n";
  if (plugins->empty()) {
    std::cout << "No plugins installed.\n";
    return 0;
  }
  // The column is at least as wide as its heading, and each version starts three spaces after the
  // widest name.
  std::size_t width = std::string("Plugin Name").size();
  for (const auto& p : *plugins) width = std::max(width, p.name.size());
  auto row = [width](const std::string& name, const std::string& version) {
    return name + std::string(width - name.size() + 3, ' ') + version + "\n";
  };
  std::cout << row("Plugin Name", "Version");
  for (const auto& p : *plugins) std::cout << row(p.name, VersionText(p.metadata.value("Version", nlohmann::ordered_json())));
  return 0;
}

int PluginUninstall(const Args& args) {
  if (args.size() != 1) {
    std::cerr << "Incorrect usage: corvancloud plugin uninstall NAME\n";
    return 1;
  }
  std::cout << "Uninstalling plugin '" << args[0] << "'...\n";
  auto plugin = UninstallPlugin(args[0]);
  if (!plugin) return failed(plugin.error().message);
  std::cout << "OK\nPlugin " << plugin->name << " " << VersionText(plugin->metadata.value("Version", nlohmann::ordered_json()))
            << " was successfully uninstalled.\n";
  return 0;
}

int PluginShow(const Args& args) {
  // Any argument count other than one gives an empty name, which ends in the not-found message
  // unless a plugin carries an empty name.
  std::string name = args.size() == 1 ? args[0] : "";
  nlohmann::ordered_json meta;
  // The development build is run with SendMetadata and its output is parsed without exceptions;
  // unparsable output becomes a discarded value, which is not an object and so fails.
  if (name == "monitoring" && !DevelopmentPluginPath().empty()) {
    auto out = CaptureOutput(DevelopmentPluginPath(), "SendMetadata");
    if (!out) return failed(out.error().message);
    meta = nlohmann::ordered_json::parse(*out, nullptr, false);
    if (!meta.is_object()) return failed("The plugin did not answer with its metadata.");
  } else {
    auto plugin = FindPluginFor(name);
    if (!plugin) return failed(plugin.error().message);
    // The command fails when no plugin is found, and also when the plugin found carries a
    // different name.
    if (!*plugin || (*plugin)->name != name) return failed("Plugin " + text::Visible(name) + " not found");
    meta = (*plugin)->metadata;
  }
  std::cout << metadataText(meta);
  return 0;
}

int RunPlugin(const std::string& word, const Args& args) {
  std::string program;
  if (word == "monitoring" && !DevelopmentPluginPath().empty()) {
    program = DevelopmentPluginPath();
  } else {
    auto plugin = FindPluginFor(word);
    if (!plugin) return failed(plugin.error().message);
    if (!*plugin) {
      return failed("'" + word + "' is not a registered command. Install its plugin with 'corvancloud plugin install PATH'.");
    }
    program = (*plugin)->location;
  }
  // Saved sandbox variables overwrite current environment values; if loading them fails, the
  // plugin starts with the environment as it is.
  if (auto entries = LoadSandboxEnv()) {
    for (const auto& [name, value] : *entries) setenv(name.c_str(), value.c_str(), 1);
  }
  // argv holds the program path, then the arguments, then a terminating null; the copy supplies
  // the writable char buffers that execv's array takes.
  std::vector<char*> argv;
  argv.push_back(program.data());
  std::vector<std::string> copy = args;
  for (auto& a : copy) argv.push_back(a.data());
  argv.push_back(nullptr);
  // When execv succeeds, it never returns, so reaching the next line means the program could not
  // be started.
  execv(program.c_str(), argv.data());
  return failed("Cannot start the plugin " + program);
}

}  // namespace monitoring::sandbox::host
