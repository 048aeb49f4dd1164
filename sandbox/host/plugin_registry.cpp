/*
 * Manages the plugins the host routes commands to. Installed plugins live under the configuration
 * directory as plugins/<name>/<name>, and their metadata is recorded in plugins/config.json.
 * InstallPlugin and UninstallPlugin load that record, change it and save it back through
 * writeAtomically, while InstalledPlugins and FindPluginFor only read it. FindPluginFor checks the
 * user's record first, then scans each system directory and runs each candidate's SendMetadata
 * through CaptureOutput. Command words, drawn from names, aliases and top-level namespaces, are
 * the key for both routing and clash checks.
 */
#include "plugin_registry.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>

#include "host_config.hpp"
#include "text/visible.hpp"

namespace monitoring::sandbox::host {
namespace fs = std::filesystem;
namespace {

// Words the host answers itself; a plugin may not take them over.
const std::set<std::string> kHostCommands = {"login", "logout", "target", "plugin", "help"};

// A plugin's name becomes a directory and a file name under plugins/, so it
// must be a plain name: no separators, no dots (nothing like "..", and no
// clash with the record file plugins/config.json).
bool plainName(const std::string& name) {
  // A name must start with a letter or digit and run 1 to 64 characters of letters, digits, '_'
  // and '-'. regex_match needs the whole string to match, so "a/b" and "a.b" fail.
  static const std::regex pattern("[A-Za-z0-9][A-Za-z0-9_-]{0,63}");
  return std::regex_match(name, pattern);
}

Result<std::string> readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return Fail("cannot read " + path.string(), ErrorKind::Io);
  std::stringstream buffer;
  buffer << in.rdbuf();
  return buffer.str();
}

// Temporary file and rename, so that an interrupted write never leaves half a record.
Status writeAtomically(const fs::path& path, const std::string& content) {
  std::error_code ec;
  fs::create_directories(path.parent_path(), ec);
  if (ec) return Fail("cannot create " + path.parent_path().string() + ": " + ec.message(), ErrorKind::Io);
  // mkstemp fills in the XXXXXX in place and creates the file in the target's own directory, so
  // the rename below stays within one file system.
  std::string temp = path.string() + ".XXXXXX";
  int fd = ::mkstemp(temp.data());
  if (fd < 0) return Fail("cannot write " + path.string(), ErrorKind::Io);
  bool ok = ::fchmod(fd, 0600) == 0;
  // write may store fewer bytes than asked, so the loop resumes from done; a zero or negative
  // return stops it and marks failure.
  for (std::size_t done = 0; ok && done < content.size();) {
    ssize_t n = ::write(fd, content.data() + done, content.size() - done);
    ok = n > 0;
    if (ok) done += (std::size_t)n;
  }
  // fsync and close still run after a failed write so the descriptor is released. Once any step
  // fails, ok stays false, and the temporary file is then unlinked instead of renamed.
  ok = ::fsync(fd) == 0 && ok;
  ok = ::close(fd) == 0 && ok;
  if (!ok || ::rename(temp.c_str(), path.c_str()) != 0) {
    ::unlink(temp.c_str());
    return Fail("cannot write " + path.string(), ErrorKind::Io);
  }
  return {};
}

// {"Plugins": {name: {"Location", "Metadata"}}}; an absent file is an empty record.
Result<nlohmann::ordered_json> loadRecords() {
  // When no file exists, every caller gets this default: an empty Plugins object.
  nlohmann::ordered_json records = {{"Plugins", nlohmann::ordered_json::object()}};
  fs::path path = PluginRecordsPath();
  if (!fs::exists(path)) return records;
  auto text = readFile(path);
  if (!text) return Fail(text.error());
  auto stored = nlohmann::ordered_json::parse(*text, nullptr, false);
  // Only the top level and the Plugins member are checked to be objects; any other keys are
  // returned as stored and saved back unchanged.
  if (!stored.is_object() || !stored.value("Plugins", nlohmann::ordered_json()).is_object()) {
    return Fail(path.string() + " is not a plugin record; fix or remove it", ErrorKind::Decode);
  }
  return stored;
}

Status saveRecords(const nlohmann::ordered_json& records) {
  return writeAtomically(PluginRecordsPath(), EncodeHostDocument(records));
}

// A missing Location gives an empty path, and missing Metadata an empty object.
InstalledPlugin fromRecord(const std::string& name, const nlohmann::ordered_json& entry) {
  return {name, entry.value("Location", ""), entry.value("Metadata", nlohmann::ordered_json::object())};
}

// The words under which the host routes commands to the plugin: its name,
// its aliases and its top-level namespaces with their aliases.
std::vector<std::string> commandWords(const nlohmann::ordered_json& meta) {
  // Only strings count: alias lists that are not arrays and entries that are not strings are
  // skipped without an error. Duplicates are kept.
  std::vector<std::string> words;
  auto addStrings = [&words](const nlohmann::ordered_json& list) {
    if (!list.is_array()) return;
    for (const auto& item : list) {
      if (item.is_string()) words.push_back(item.get<std::string>());
    }
  };
  if (meta.contains("Name") && meta["Name"].is_string()) words.push_back(meta["Name"].get<std::string>());
  addStrings(meta.value("Aliases", nlohmann::ordered_json()));
  // A missing Namespaces is null, which iterates as empty. A namespace with a non-empty ParentName
  // is nested and is not routed by its own word.
  for (const auto& ns : meta.value("Namespaces", nlohmann::ordered_json())) {
    if (!ns.is_object() || !ns.value("ParentName", "").empty()) continue;
    if (ns.contains("Name") && ns["Name"].is_string()) words.push_back(ns["Name"].get<std::string>());
    addStrings(ns.value("Aliases", nlohmann::ordered_json()));
  }
  return words;
}

// Only integers pass, so {"Major":1,"Minor":2,"Build":3} is a version, while a Build of 3.0 or "3"
// is not.
bool isVersion(const nlohmann::ordered_json& v) {
  if (!v.is_object()) return false;
  for (const char* key : {"Major", "Minor", "Build"}) {
    if (!v.contains(key) || !v[key].is_number_integer()) return false;
  }
  return true;
}

// What the host needs from a metadata answer before it trusts it.
Result<nlohmann::ordered_json> readMetadata(const std::string& answer) {
  auto meta = nlohmann::ordered_json::parse(answer, nullptr, false);
  // The answer needs a string Name, a Version that isVersion accepts and a Commands array. Because
  // the name check comes after this, a name that is not a string never reaches plainName.
  if (!meta.is_object() || !meta.contains("Name") || !meta["Name"].is_string() ||
      !isVersion(meta.value("Version", nlohmann::ordered_json())) ||
      !meta.value("Commands", nlohmann::ordered_json()).is_array()) {
    return Fail("the binary did not answer with plugin metadata", ErrorKind::Decode);
  }
  if (!plainName(meta["Name"].get<std::string>())) {
    return Fail("the plugin's name '" + text::Visible(meta["Name"].get<std::string>()) + "' is not a plain name",
                ErrorKind::Validation);
  }
  return meta;
}

// Removes a staging directory however the installation ends.
struct StagingDir {
  fs::path path;
  // Removal errors are ignored, and an empty path skips removal.
  ~StagingDir() {
    std::error_code ec;
    if (!path.empty()) fs::remove_all(path, ec);
  }
};

}  // namespace

std::string PluginsDir() { return (fs::path(ConfigDir()) / "plugins").string(); }

std::string PluginRecordsPath() { return (fs::path(PluginsDir()) / "config.json").string(); }

// A missing or non-integer part gives "?" instead of a partial text; {1,2,3} gives "1.2.3".
std::string VersionText(const nlohmann::ordered_json& v) {
  if (!isVersion(v)) return "?";
  return std::to_string(v["Major"].get<long long>()) + "." + std::to_string(v["Minor"].get<long long>()) + "." +
         std::to_string(v["Build"].get<long long>());
}

// Sorted by name, whatever order the record stores the plugins in.
Result<std::vector<InstalledPlugin>> InstalledPlugins() {
  auto records = loadRecords();
  if (!records) return Fail(records.error());
  std::vector<InstalledPlugin> plugins;
  for (const auto& [name, entry] : (*records)["Plugins"].items()) plugins.push_back(fromRecord(name, entry));
  std::sort(plugins.begin(), plugins.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
  return plugins;
}

// A set, non-empty variable is the only directory. Otherwise /proc/self/exe names the running
// binary, e.g. <prefix>/bin/host, whose grandparent joined with lib/corvancloud/plugins gives
// <prefix>/lib/corvancloud/plugins. The packaged path then follows unless it is the same
// directory.
std::vector<std::string> SystemPluginDirs() {
  if (const char* chosen = std::getenv("CORVANCLOUD_SYSTEM_PLUGINS_DIR"); chosen != nullptr && *chosen != '\0') {
    return {chosen};
  }
  std::vector<std::string> dirs;
  std::error_code ec;
  const fs::path self = fs::read_symlink("/proc/self/exe", ec);
  if (!ec) dirs.push_back((self.parent_path().parent_path() / "lib/corvancloud/plugins").lexically_normal().string());
  const std::string packaged = "/usr/lib/corvancloud/plugins";
  if (std::find(dirs.begin(), dirs.end(), packaged) == dirs.end()) dirs.push_back(packaged);
  return dirs;
}

namespace {

// The plugin's own name serves its word even when the metadata lists no such word.
bool servesWord(const InstalledPlugin& plugin, const std::string& word) {
  const auto words = commandWords(plugin.metadata);
  return plugin.name == word || std::find(words.begin(), words.end(), word) != words.end();
}

// The plugins of one system directory that answer their metadata, in name
// order; a directory that does not exist holds none.
std::vector<InstalledPlugin> systemPlugins(const fs::path& dir) {
  std::vector<InstalledPlugin> plugins;
  std::error_code ec;
  // With the error_code overload, a missing or unreadable directory yields no entries instead of
  // throwing.
  for (const auto& entry : fs::directory_iterator(dir, ec)) {
    const std::string name = entry.path().filename().string();
    const fs::path program = entry.path() / name;
    // An entry counts only if it has a plain name and holds an executable regular file of the same
    // name.
    if (!plainName(name) || !fs::is_regular_file(program, ec) || ::access(program.c_str(), X_OK) != 0) continue;
    // Every candidate runs on every scan; nothing is cached between calls.
    auto answer = CaptureOutput(program.string(), "SendMetadata");
    if (!answer) continue;
    auto metadata = nlohmann::ordered_json::parse(*answer, nullptr, false);
    // Unlike installation, this only requires an object whose Name equals the directory name.
    if (!metadata.is_object() || metadata.value("Name", "") != name) continue;
    plugins.push_back({name, program.string(), std::move(metadata)});
  }
  std::sort(plugins.begin(), plugins.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
  return plugins;
}

}  // namespace

// User plugins come first, so a user plugin beats a system plugin serving the same word; within
// each list, the lowest name wins. No match is an empty optional, not an error.
Result<std::optional<InstalledPlugin>> FindPluginFor(const std::string& word) {
  auto plugins = InstalledPlugins();
  if (!plugins) return Fail(plugins.error());
  for (auto& plugin : *plugins) {
    if (servesWord(plugin, word)) return std::optional<InstalledPlugin>(std::move(plugin));
  }
  for (const auto& dir : SystemPluginDirs()) {
    for (auto& plugin : systemPlugins(dir)) {
      if (servesWord(plugin, word)) return std::optional<InstalledPlugin>(std::move(plugin));
    }
  }
  return std::optional<InstalledPlugin>();
}

Result<InstalledPlugin> InstallPlugin(const std::string& source, bool replace) {
  std::error_code ec;
  // Checked before anything is created, so a wrong path leaves no staging directory behind.
  if (!fs::is_regular_file(source, ec)) return Fail("Plugin binary " + source + " not found", ErrorKind::NotFound);
  auto records = loadRecords();
  if (!records) return Fail(records.error());

  // The copy, not the source, answers the metadata: a downloaded file often
  // lacks the execute bit, and what is recorded must be what was installed.
  fs::path plugins = PluginsDir();
  fs::create_directories(plugins, ec);
  if (ec) return Fail("cannot create " + plugins.string() + ": " + ec.message(), ErrorKind::Io);
  // The staging directory sits inside the plugins directory, so the final rename stays on one file
  // system. Its name starts with a dot, which plainName never accepts, so it cannot collide with a
  // plugin directory.
  std::string pattern = (plugins / ".install-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) return Fail("cannot create a directory in " + plugins.string(), ErrorKind::Io);
  // From here on, every return, success included, removes the staging directory and whatever is
  // still inside it.
  StagingDir staging{pattern};
  fs::path staged = staging.path / "plugin";
  fs::copy_file(source, staged, ec);
  if (ec) return Fail("cannot copy " + source + ": " + ec.message(), ErrorKind::Io);
  fs::permissions(staged, fs::perms(0755), ec);
  if (ec) return Fail("cannot make " + staged.string() + " executable: " + ec.message(), ErrorKind::Io);

  auto answer = CaptureOutput(staged.string(), "SendMetadata");
  if (!answer) return Fail("Unable to read the metadata of " + source + ": " + answer.error().message, ErrorKind::Decode);
  auto meta = readMetadata(*answer);
  if (!meta) return Fail("Unable to read the metadata of " + source + ": " + meta.error().message, meta.error().kind);
  std::string name = (*meta)["Name"].get<std::string>();

  auto& installed = (*records)["Plugins"];
  // The old version in the message comes from the record, not from the binary on disk.
  if (installed.contains(name) && !replace) {
    InstalledPlugin old = fromRecord(name, installed[name]);
    return Fail("Plugin " + name + " " + VersionText(old.metadata.value("Version", nlohmann::ordered_json())) +
                    " is already installed. Uninstall it first, or install with -f to replace it.",
                ErrorKind::Validation);
  }
  // The name is itself among the words. Each word is checked against the host's commands and
  // against every other plugin's name and words. The plugin's own earlier record is skipped so
  // that a replacement can keep its words.
  for (const auto& word : commandWords(*meta)) {
    if (kHostCommands.contains(word)) {
      return Fail("Plugin " + name + " cannot be installed: '" + word + "' is a command of the host.", ErrorKind::Validation);
    }
    for (const auto& [other, entry] : installed.items()) {
      if (other == name) continue;
      auto taken = commandWords(entry.value("Metadata", nlohmann::ordered_json::object()));
      if (other == word || std::find(taken.begin(), taken.end(), word) != taken.end()) {
        return Fail("Plugin " + name + " cannot be installed: '" + word + "' is already used by the plugin " + other + ".",
                    ErrorKind::Validation);
      }
    }
  }

  fs::path dir = plugins / name;
  fs::path target = dir / name;
  fs::create_directories(dir, ec);
  if (ec) return Fail("cannot create " + dir.string() + ": " + ec.message(), ErrorKind::Io);
  // A rename cannot put a file over a directory, so that case is reported first with a plain
  // message.
  if (fs::is_directory(target, ec)) return Fail(target.string() + " is a directory; remove it first", ErrorKind::Io);
  // A rename within one file system replaces an older binary in one step.
  fs::rename(staged, target, ec);
  if (ec) return Fail("cannot install " + target.string() + ": " + ec.message(), ErrorKind::Io);

  // The recorded metadata is the copy's answer, so the record describes the binary now at target.
  installed[name] = {{"Location", target.string()}, {"Metadata", *meta}};
  // If the record cannot be saved, the freshly installed binary is removed.
  if (auto saved = saveRecords(*records); !saved) {
    fs::remove(target, ec);
    return Fail(saved.error());
  }
  return fromRecord(name, installed[name]);
}

Result<InstalledPlugin> UninstallPlugin(const std::string& name) {
  auto records = loadRecords();
  if (!records) return Fail(records.error());
  auto& installed = (*records)["Plugins"];
  // plainName is checked here too, so a record key such as ".." is never turned into a path.
  if (!plainName(name) || !installed.contains(name)) {
    return Fail("Plugin " + text::Visible(name) + " is not installed.", ErrorKind::NotFound);
  }
  InstalledPlugin plugin = fromRecord(name, installed[name]);
  // The path is made from the name again rather than taken from the record,
  // so an edited record cannot make the host delete anything else.
  fs::path dir = fs::path(PluginsDir()) / name;
  std::error_code ec;
  // Removing a file that does not exist is not an error, so a binary already deleted by hand still
  // lets the record be dropped.
  fs::remove(dir / name, ec);
  if (ec) return Fail("cannot remove " + (dir / name).string() + ": " + ec.message(), ErrorKind::Io);
  installed.erase(name);
  if (auto saved = saveRecords(*records); !saved) return Fail(saved.error());
  if (fs::is_empty(dir, ec) && !ec) fs::remove(dir, ec);  // the plugin's own files keep the folder
  return plugin;
}

Result<std::string> CaptureOutput(const std::string& program, const std::string& arg, std::chrono::seconds limit,
                                  std::size_t maxBytes) {
  int fds[2];
  // O_CLOEXEC keeps both pipe ends out of the executed program; dup2 then makes a new stdout that
  // does not inherit the flag.
  if (::pipe2(fds, O_CLOEXEC) != 0) return Fail("cannot create a pipe", ErrorKind::Io);
  pid_t pid = ::fork();
  if (pid < 0) {
    ::close(fds[0]);
    ::close(fds[1]);
    return Fail("cannot start " + program, ErrorKind::Io);
  }
  if (pid == 0) {
    // A group of its own, so that whatever the plugin starts goes with it
    // when it has to be stopped.
    ::setpgid(0, 0);
    ::dup2(fds[1], STDOUT_FILENO);
    // With stdin on /dev/null, a plugin that reads input gets end-of-file at once instead of
    // waiting on the host's terminal.
    int null = ::open("/dev/null", O_RDONLY);
    if (null >= 0) ::dup2(null, STDIN_FILENO);
    ::execl(program.c_str(), program.c_str(), arg.c_str(), (char*)nullptr);
    ::_exit(127);
  }
  // Also here, so that the group exists before anything below signals it.
  ::setpgid(pid, pid);
  ::close(fds[1]);
  std::string out;
  bool timed_out = false;
  bool too_large = false;
  auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    // The time left is recomputed every round, so repeated wake-ups cannot stretch the total wait
    // past limit.
    if (left.count() <= 0) {
      timed_out = true;
      break;
    }
    pollfd p{fds[0], POLLIN, 0};
    int ready = ::poll(&p, 1, (int)left.count());
    if (ready < 0 && errno == EINTR) continue;
    // A poll timeout loops back, and the next round then finds no time left.
    if (ready <= 0) continue;
    char buffer[65536];
    ssize_t n = ::read(fds[0], buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    // End of file (every writer has closed the pipe) or a read error ends the loop without setting
    // a flag.
    if (n <= 0) break;
    // out may reach exactly maxBytes; a chunk that would go past it ends the read and is not
    // appended. Since out never exceeds maxBytes, the subtraction cannot wrap.
    if ((std::size_t)n > maxBytes - out.size()) {
      too_large = true;
      break;
    }
    out.append(buffer, (std::size_t)n);
  }
  ::close(fds[0]);
  // The whole group: a plugin's own children (a helper it started, a shell
  // around it) would otherwise live on, holding the pipe and the memory.
  if (timed_out || too_large) ::kill(-pid, SIGKILL);
  int status = 0;
  // The child is reaped, after the kill when there was one, so no zombie is left; an EINTR retries
  // the wait.
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (timed_out) return Fail(program + " " + arg + " did not answer in time", ErrorKind::Timeout);
  if (too_large) {
    return Fail(program + " " + arg + " answered more than " + std::to_string(maxBytes) + " bytes", ErrorKind::Io);
  }
  // A death by signal or any non-zero exit, including 127 from a failed exec, is a plain failure,
  // and the output is discarded.
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return Fail(program + " " + arg + " failed");
  return out;
}

}  // namespace monitoring::sandbox::host
