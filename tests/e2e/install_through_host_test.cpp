// The binary users get: what it carries, and its way through the host's
// plugin management (install, list, run, uninstall) into an empty
// configuration directory.
//
// The shipped binary is build/shipped/monitoring, the build's binary after
// the same debug split that scripts/release applies to its Release build
// (both compile with -O2 -g -DNDEBUG). MONITORING_SHIPPED_BINARY names
// another one, such as dist/monitoring-<version>-linux-<arch>, which
// scripts/release checks this way.
#include <elf.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <optional>

#include "e2e/e2e_fixture.hpp"

namespace monitoring::e2e {
namespace {

namespace fs = std::filesystem;

std::string shippedProgram() {
  const char* chosen = std::getenv("MONITORING_SHIPPED_BINARY");
  return chosen != nullptr && *chosen != '\0' ? chosen : E2E_SHIPPED_PROGRAM;
}

std::string readAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), {});
}

struct Section {
  std::string name;
  std::string contents;  // only for small sections; empty for the rest
};

// The sections of a 64-bit little-endian ELF file, read from its section headers.
std::optional<std::vector<Section>> elfSections(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  Elf64_Ehdr header{};
  if (!in.read(reinterpret_cast<char*>(&header), sizeof header)) return std::nullopt;
  if (std::string_view(reinterpret_cast<const char*>(header.e_ident), 4) != "\x7f" "ELF" ||
      header.e_ident[EI_CLASS] != ELFCLASS64 || header.e_shentsize != sizeof(Elf64_Shdr) ||
      header.e_shstrndx >= header.e_shnum) {
    return std::nullopt;
  }
  std::vector<Elf64_Shdr> headers(header.e_shnum);
  in.seekg((std::streamoff)header.e_shoff);
  if (!in.read(reinterpret_cast<char*>(headers.data()), (std::streamsize)(headers.size() * sizeof(Elf64_Shdr)))) {
    return std::nullopt;
  }
  auto contents = [&in](const Elf64_Shdr& h) {
    std::string bytes(h.sh_type == SHT_NOBITS ? 0 : h.sh_size, '\0');
    in.seekg((std::streamoff)h.sh_offset);
    in.read(bytes.data(), (std::streamsize)bytes.size());
    return bytes;
  };
  std::string names = contents(headers[header.e_shstrndx]);
  std::vector<Section> sections;
  for (const auto& h : headers) {
    if (h.sh_name >= names.size()) return std::nullopt;
    Section section{names.c_str() + h.sh_name, ""};
    if (h.sh_size < 4096) section.contents = contents(h);
    sections.push_back(std::move(section));
  }
  return sections;
}

bool hasSection(const std::vector<Section>& sections, std::string_view name) {
  for (const auto& s : sections) {
    if (s.name == name) return true;
  }
  return false;
}

TEST(ShippedBinaryTest, CarriesNoDebugInformationStaysSmallAndLinksItsDebugFile) {
  fs::path program = shippedProgram();
  ASSERT_TRUE(fs::is_regular_file(program)) << program;
  auto sections = elfSections(program);
  ASSERT_TRUE(sections.has_value()) << program << " is not a 64-bit ELF file";
  for (const auto& s : *sections) {
    SCOPED_TRACE(s.name);
    EXPECT_FALSE(s.name.starts_with(".debug") || s.name.starts_with(".zdebug")) << "debug information is shipped";
    EXPECT_NE(s.name, ".symtab") << "the symbol table is shipped";
  }
  EXPECT_LT(fs::file_size(program), 4u * 1024 * 1024);

  // The debug information stays beside the binary, and the binary's link names it.
  fs::path debug = program.string() + ".debug";
  std::string link;
  for (const auto& s : *sections) {
    if (s.name == ".gnu_debuglink") link = s.contents.c_str();
  }
  EXPECT_EQ(link, debug.filename().string());
  auto debug_sections = elfSections(debug);
  ASSERT_TRUE(debug_sections.has_value()) << debug << " is missing or not an ELF file";
  EXPECT_TRUE(hasSection(*debug_sections, ".debug_info"));
}

class InstallThroughHostTest : public E2ETest {
 protected:
  fs::path PluginsDir() const { return config_home_ / "plugins"; }

  // Every file under plugins/, to see that a refused installation left nothing behind.
  std::vector<std::string> pluginFiles() const {
    std::vector<std::string> files;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(PluginsDir(), ec); !ec && it != fs::end(it); it.increment(ec)) {
      files.push_back(fs::relative(it->path(), PluginsDir()).string());
    }
    std::sort(files.begin(), files.end());
    return files;
  }

  // A file as a download leaves it: readable, not executable.
  fs::path download(const fs::path& from, const std::string& name) const {
    fs::path to = config_home_.parent_path() / (config_home_.filename().string() + "-download") / name;
    fs::create_directories(to.parent_path());
    fs::copy_file(from, to, fs::copy_options::overwrite_existing);
    fs::permissions(to, fs::perms(0644));
    return to;
  }

  // A stand-in plugin: a shell script that prints `answer` to SendMetadata.
  fs::path fakePlugin(const std::string& name, const std::string& script) const {
    fs::path path = config_home_.parent_path() / (config_home_.filename().string() + "-fakes") / name;
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::trunc) << script;
    return path;
  }

  void TearDown() override {
    fs::remove_all(config_home_.parent_path() / (config_home_.filename().string() + "-download"));
    fs::remove_all(config_home_.parent_path() / (config_home_.filename().string() + "-fakes"));
    E2ETest::TearDown();
  }
};

TEST_F(InstallThroughHostTest, InstallsListsRunsAndUninstallsTheShippedBinary) {
  fs::path source = download(shippedProgram(), "monitoring-downloaded");
  auto empty = RunInstalledHost({"plugin", "list"});
  ASSERT_EQ(empty.status, 0) << empty.err;
  EXPECT_EQ(empty.out, "Listing installed plugins...\n\nNo plugins installed.\n");

  auto install = RunInstalledHost({"plugin", "install", source.string()});
  ASSERT_EQ(install.status, 0) << install.out << install.err;
  EXPECT_NE(install.out.find("Plugin monitoring 0.0.4 was successfully installed"), std::string::npos) << install.out;
  fs::path installed = PluginsDir() / "monitoring" / "monitoring";
  ASSERT_TRUE(fs::is_regular_file(installed));
  EXPECT_EQ(fs::status(installed).permissions(), fs::perms(0755));
  EXPECT_TRUE(readAll(installed) == readAll(source)) << "the installed binary differs from the given one";

  // The host records the metadata exactly as the plugin answered it.
  auto answer = RunProgram(installed.string(), {"SendMetadata"}, Environment());
  ASSERT_EQ(answer.status, 0);
  auto records = nlohmann::json::parse(ReadConfigFile("plugins/config.json"), nullptr, false);
  ASSERT_TRUE(records.is_object()) << ReadConfigFile("plugins/config.json");
  EXPECT_EQ(records["Plugins"]["monitoring"]["Metadata"], nlohmann::json::parse(answer.out));
  EXPECT_EQ(records["Plugins"]["monitoring"]["Location"], installed.string());

  auto list = RunInstalledHost({"plugin", "list"});
  ASSERT_EQ(list.status, 0) << list.err;
  EXPECT_EQ(list.out, "Listing installed plugins...\n\nPlugin Name   Version\nmonitoring    0.0.4\n");

  // With the downloaded file gone, only the installed copy can answer.
  fs::remove(source);
  ASSERT_EQ(RunInstalledHost({"login", "--apikey", "sandbox-demo-api-key"}).status, 0);
  auto run = RunInstalledHost({"monitoring", "service-instances", "--all-regions", "--all-resource-groups",
                               "--output", "json"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("\"name\": \"prod-monitor\""), std::string::npos) << run.out;
  auto show = RunInstalledHost({"plugin", "show", "monitoring"});
  ASSERT_EQ(show.status, 0) << show.err;
  EXPECT_NE(show.out.find("Plugin Version:               0.0.4\n"), std::string::npos) << show.out;

  auto uninstall = RunInstalledHost({"plugin", "uninstall", "monitoring"});
  ASSERT_EQ(uninstall.status, 0) << uninstall.out << uninstall.err;
  EXPECT_FALSE(fs::exists(installed));
  EXPECT_FALSE(fs::exists(PluginsDir() / "monitoring")) << "an empty plugin folder was left";
  EXPECT_EQ(RunInstalledHost({"plugin", "list"}).out, empty.out);
  auto gone = RunInstalledHost({"monitoring", "service-instances"});
  EXPECT_EQ(gone.status, 1);
  EXPECT_NE(gone.err.find("'monitoring' is not a registered command"), std::string::npos) << gone.err;
  EXPECT_EQ(RunInstalledHost({"plugin", "uninstall", "monitoring"}).status, 1);
}

TEST_F(InstallThroughHostTest, RefusesBinariesWhoseMetadataCannotBeUsedAndLeavesNothingBehind) {
  ASSERT_EQ(RunInstalledHost({"plugin", "install", download(shippedProgram(), "monitoring").string()}).status, 0);
  const auto files_before = pluginFiles();
  const std::string records_before = ReadConfigFile("plugins/config.json");

  auto answering = [](const std::string& json) { return "#!/bin/sh\nprintf '%s' '" + json + "'\n"; };
  const std::string version = R"("Version":{"Major":1,"Minor":0,"Build":0},"Commands":[])";
  struct Case {
    const char* name;
    std::string script;
    const char* reason;  // part of the error text
  } cases[] = {
      {"not a program", "just some text\n", "Unable to read the metadata"},
      {"fails the request", "#!/bin/sh\nexit 3\n", "Unable to read the metadata"},
      {"answers no JSON", "#!/bin/sh\necho hello\n", "did not answer with plugin metadata"},
      {"answers JSON without a name", answering("{" + version + "}"), "did not answer with plugin metadata"},
      {"answers a name that is a path", answering(R"({"Name":"../evil",)" + version + "}"), "is not a plain name"},
      {"takes a host command", answering(R"({"Name":"login",)" + version + "}"), "'login' is a command of the host"},
      {"takes the namespace of an installed plugin",
       answering(R"({"Name":"other","Namespaces":[{"ParentName":"","Name":"monitoring"}],)" + version + "}"),
       "'monitoring' is already used by the plugin monitoring"},
      {"has the name of an installed plugin", answering(R"({"Name":"monitoring",)" + version + "}"),
       "Plugin monitoring 0.0.4 is already installed"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto result = RunInstalledHost({"plugin", "install", fakePlugin("fake", c.script).string()});
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.err.find(c.reason), std::string::npos) << result.err;
    EXPECT_EQ(pluginFiles(), files_before);
    EXPECT_EQ(ReadConfigFile("plugins/config.json"), records_before);
  }

  // Replacing on request keeps one entry, now the new binary.
  auto replaced = RunInstalledHost(
      {"plugin", "install", "-f", fakePlugin("fake", answering(R"({"Name":"monitoring",)" + version + "}")).string()});
  ASSERT_EQ(replaced.status, 0) << replaced.err;
  auto list = RunInstalledHost({"plugin", "list"});
  EXPECT_EQ(list.out, "Listing installed plugins...\n\nPlugin Name   Version\nmonitoring    1.0.0\n");
}

// What `cmake --install` (and so the .deb) lays out: the plugin below the
// prefix where the host looks for plugins installed for every user, nothing
// on PATH; the host installed beside it finds it there, and a plugin the user
// installed with the same name comes first.
TEST_F(InstallThroughHostTest, TheInstallPutsThePluginWhereTheHostLooksForIt) {
  const fs::path prefix = config_home_.parent_path() / (config_home_.filename().string() + "-download") / "prefix";
  for (const char* component : {"plugin", "sandbox"}) {
    auto install = RunProgram(CMAKE_COMMAND_PATH, {"--install", MONITORING_BINARY_DIR, "--prefix", prefix.string(),
                                                  "--component", component}, {});
    ASSERT_EQ(install.status, 0) << install.out << install.err;
  }
  const fs::path plugin = prefix / "lib/corvancloud/plugins/monitoring/monitoring";
  ASSERT_TRUE(fs::is_regular_file(plugin));
  EXPECT_EQ(fs::status(plugin).permissions() & fs::perms::owner_exec, fs::perms::owner_exec);
  EXPECT_FALSE(fs::exists(prefix / "bin/monitoring")) << "a bare name on everyone's PATH";
  ASSERT_TRUE(fs::is_regular_file(prefix / "bin/corvancloud"));

  // The installed host, with no plugin of the user's own and no development path.
  auto env = Environment();
  env["CORVANCLOUD_PLUGIN_PATH"] = "";
  env["CORVANCLOUD_SYSTEM_PLUGINS_DIR"] = "";
  const std::string host = (prefix / "bin/corvancloud").string();
  auto version = RunProgram(host, {"monitoring", "--version"}, env);
  ASSERT_EQ(version.status, 0) << version.out << version.err;
  EXPECT_EQ(version.out, "corvancloud monitoring version 0.0.4\n");
  auto show = RunProgram(host, {"plugin", "show", "monitoring"}, env);
  ASSERT_EQ(show.status, 0) << show.err;
  EXPECT_NE(show.out.find("Plugin Version:               0.0.4\n"), std::string::npos) << show.out;

  // The directory can also be named, for a host installed elsewhere.
  auto named = RunInstalledHost({"monitoring", "--version"});
  EXPECT_EQ(named.status, 1) << "the development host has no plugin of its own here";
  env["CORVANCLOUD_SYSTEM_PLUGINS_DIR"] = (prefix / "lib/corvancloud/plugins").string();
  auto viaSetting = RunProgram(E2E_HOST_PROGRAM, {"monitoring", "--version"}, env);
  EXPECT_EQ(viaSetting.status, 0) << viaSetting.err;

  // The user's own plugin of that name is searched first.
  const std::string version100 =
      R"({"Name":"monitoring","Version":{"Major":1,"Minor":0,"Build":0},"Commands":[]})";
  auto own = RunProgram(host,
                        {"plugin", "install",
                         fakePlugin("own", "#!/bin/sh\n[ \"$1\" = SendMetadata ] && printf '%s' '" + version100 +
                                               "' && exit 0\necho the user\\'s own\n")
                             .string()},
                        env);
  ASSERT_EQ(own.status, 0) << own.err;
  auto first = RunProgram(host, {"monitoring", "anything"}, env);
  EXPECT_EQ(first.out, "the user's own\n");
}

}  // namespace
}  // namespace monitoring::e2e
