// Each command run in process, as the installed program runs it (the
// settings read from the environment, the platform and its retries, the
// session check, the help layouts, the real flag parsing), over an in-memory
// host session, the in-memory transport and the in-memory console: a table
// of cases per command, each with the exchanges the platform holds, what the
// command must send, print and answer.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "api/fake_plugin_context.hpp"
#include "http/http.hpp"
#include "i18n/catalogue.hpp"
#include "i18n/i18n.hpp"
#include "plugin/help_layouts.hpp"
#include "plugin/monitoring.hpp"
#include "sdk/terminal/colors.hpp"
#include "support/memory_transport.hpp"
#include "support/map_environment.hpp"
#include "support/memory_ui.hpp"

namespace monitoring::plugin {
namespace {

using test_support::Exchange;
using test_support::Fault;
using test_support::MemoryTransport;
using test_support::MemoryUI;

// The URLs the exchanges answer and the sent lists name, each built from the matching entry of
// testEnvironment: the search endpoint on the search host, the group listing under the manager's
// base with its "/v2", and the controller's instance path, which ends in a slash so that appending
// a GUID gives one instance.
constexpr const char* kSearch = "https://search.test/v3/resources/search";
constexpr const char* kGroups = "https://manager.test/v2/resource_groups";
constexpr const char* kInstances = "https://controller.test/v2/resource_instances/";
// The alerts API for region eu-de: the region becomes the first label of the alerts domain, so
// cases that resolve another region expect a host of their own.
constexpr const char* kAlerts = "https://eu-de.alerts.test/api/alerts";
// Requests to the token service are left out of Run's Authorization check by this prefix.
constexpr const char* kIAM = "https://iam.test/identity/token";

// A search item of a monitoring instance as the search service returns it.
// With a group, its document names that resource group.
std::string item(const std::string& name, const std::string& guid, bool receiver = false,
                 const std::string& group = "") {
  // Without a group the member is left out entirely rather than given an empty value, so such
  // items carry no group at all.
  const std::string inGroup = group.empty() ? "" : R"(,"resource_group_id":")" + group + "\"";
  // Builds the JSON by concatenation, so name and guid go in unescaped; names such as "prod &
  // <qa>" hold no quote or backslash and stay valid JSON. The receiver flag sits under
  // doc.parameters, and the listing table shows "Enabled" in its Platform Metrics column only
  // where it is true.
  return R"({"crn":"crn:v1:corvan:public:ostrex-monitor:eu-de:a/acct:)" + guid + R"(::","name":")" + name +
         R"(","region":"eu-de","service_name":"ostrex-monitor","resource_id":"ostrex-monitor","doc":{"name":")" + name +
         R"(","guid":")" + guid + R"(","state":"active","parameters":{"default_receiver":)" + (receiver ? "true" : "false") +
         "}" + inGroup + "}}";
}

// The same item as the JSON listing prints it: an element of the indented
// array, keys in ascending byte order.
std::string jsonItem(const std::string& name, const std::string& guid, bool receiver = false) {
  // Matches an item built without a group, since it has no resource_group_id. It carries no
  // trailing comma or newline, so callers join elements with a comma and newline and wrap them in
  // "[\n" and "\n]\n".
  return "  {\n"
         "    \"crn\": \"crn:v1:corvan:public:ostrex-monitor:eu-de:a/acct:" + guid + "::\",\n"
         "    \"doc\": {\n"
         "      \"guid\": \"" + guid + "\",\n"
         "      \"name\": \"" + name + "\",\n"
         "      \"parameters\": {\n"
         "        \"default_receiver\": " + (receiver ? "true" : "false") + "\n"
         "      },\n"
         "      \"state\": \"active\"\n"
         "    },\n"
         "    \"name\": \"" + name + "\",\n"
         "    \"region\": \"eu-de\",\n"
         "    \"resource_id\": \"ostrex-monitor\",\n"
         "    \"service_name\": \"ostrex-monitor\"\n"
         "  }";
}

// Wraps items in an "items" array and splices extra in after the closing bracket, so extra must
// begin with a comma. For example page({a}, R"(,"limit":1)") gives {"items":[a],"limit":1}, and
// page({}) gives {"items":[]}.
std::string page(const std::vector<std::string>& items, const std::string& extra = "") {
  std::string text = "{\"items\":[";
  // A comma goes before every item but the first: index zero takes the empty string.
  for (std::size_t i = 0; i < items.size(); ++i) text += (i ? "," : "") + items[i];
  return text + "]" + extra + "}";
}

// An access token good until 2100: the session check lets the command run.
constexpr const char* kFreshToken = "Bearer eyJhbGciOiJub25lIn0.eyJzdWIiOiJ1IiwiZXhwIjo0MTAyNDQ0ODAwfQ.c2ln";
// One that expired in 1970: the session check renews it first.
constexpr const char* kExpiredToken = "Bearer eyJhbGciOiJub25lIn0.eyJzdWIiOiJ1IiwiZXhwIjoxfQ.c2ln";

// One run of the program: its arguments, the canned exchanges, and the exit status and output it
// must come to. Fields from input on have defaults, so a table entry may stop after sent, or go on
// positionally through input, targetedRegion, targetedGroup, query and locale; an entry that needs
// a later field must give the ones before it, often as empty strings.
struct Case {
  const char* name;
  std::vector<std::string> args;
  std::vector<Exchange> exchanges;
  int status;  // the exit status: 0 done, 1 failed, 2 usage error, 4 not logged in
  // Standard output; for a usage error only its start (the help follows).
  std::string out;
  // Standard error, always compared in full.
  std::string err;
  std::vector<std::string> sent;  // "METHOD URL" of each request, in order
  // What the console reads, such as "y\n" to answer a prompt; with no input, reading an answer
  // ends at EOF, as one colour case expects.
  std::string input = "";
  std::string targetedRegion = "";  // what the session targets
  // The session's targeted group by name; the cases expect the command to resolve it to an ID
  // through the group listing.
  std::string targetedGroup = "";
  std::string query = "";  // when given: the query of the first search sent
  const char* locale = "en_US";  // the plugin's catalogue the command speaks
  // The colour decisions of standard output and standard error for the run.
  bool outColours = false;
  bool errColours = false;
  // With false the session reports no login, and the cases expect exit status 4 with no request
  // sent, unless the command is help.
  bool loggedIn = true;
  bool outStart = false;  // `out` is only the start of standard output
  const char* token = kFreshToken;  // the stored access token
  // What storing a renewed session comes to.
  sdk::session::RenewedSession stored = sdk::session::RenewedSession::Stored;
  std::string notSavedReason = "";
};

// Where the platform and the token service are, as the environment of the
// run says.
const Environment& testEnvironment() {
  // A function-local static, built on first use and shared by every case. The manager's URL
  // carries its "/v2" while the other services are bare hosts, and the alerts entry is a domain
  // without scheme to which the region is prefixed.
  static const Environment environment = test_support::MapEnvironment({
      {"MONITORING_GLOBAL_SEARCH_URL", "https://search.test"},
      {"MONITORING_RESOURCE_CONTROLLER_URL", "https://controller.test"},
      {"MONITORING_RESOURCE_MANAGER_URL", "https://manager.test/v2"},
      {"MONITORING_ALERTS_DOMAIN", "alerts.test"},
      {"IAM_ENDPOINT", "https://iam.test"},
  });
  return environment;
}


// Puts the process's colour decisions back after a case changed them.
class ScopedStreamColours {
 public:
  // Reads the current switches in the initialiser list before the body overwrites them, so the
  // destructor puts back what the process had on any exit from Run.
  ScopedStreamColours(bool out, bool err)
      : out_(sdk::terminal::ColorSwitch()), err_(sdk::terminal::ErrColorSwitch()) {
    sdk::terminal::SetColorSwitch(out);
    sdk::terminal::SetErrColorSwitch(err);
  }
  ~ScopedStreamColours() {
    sdk::terminal::SetColorSwitch(out_);
    sdk::terminal::SetErrColorSwitch(err_);
  }
  // Copying is deleted so the one saved pair is restored exactly once.
  ScopedStreamColours(const ScopedStreamColours&) = delete;
  ScopedStreamColours& operator=(const ScopedStreamColours&) = delete;

 private:
  bool out_;
  bool err_;
};

class CommandsInProcess : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Runs once before the suite's tests; the locale detector always reports no locale, so the
    // machine's settings cannot change the language the expected texts are written in.
    i18n::InitForStartup("en_US", i18n::SystemLocaleDetector([](const char*) -> const char* { return nullptr; }));
    // Built once, from the catalogue of the start, as in the program.
    HelpLayouts();
  }

  // Runs one case and checks every observable result: exit status, both streams, the requests in
  // order, their Authorization header, that every canned exchange was used and, when given, the
  // search query. Each run gets its own transport, session, console and colour switches, so
  // nothing passes from one case to the next but the catalogue set at suite start.
  static void Run(const Case& c) {
    SCOPED_TRACE(c.name);
    // Another locale speaks for this case only.
    struct Speaking {
      // en_US is what the suite started with, so only another locale switches the catalogue, and
      // the destructor switches back when Run returns, whether the case passed or not.
      explicit Speaking(std::string_view locale) : other(locale != "en_US") {
        if (other) i18n::SetT(*i18n::InitWithLocale(locale));
      }
      ~Speaking() {
        if (other) i18n::SetT(*i18n::InitWithLocale("en_US"));
      }
      bool other;
    } speaking(c.locale);
    // The tables expect exchanges to be matched by method and URL, those for one URL used in the
    // order given: one case lists the group listing's second page before its first, and the reset
    // case puts the fault ahead of the answer for the same search.
    auto transport = std::make_shared<MemoryTransport>(c.exchanges);
    testing::FakePluginContext session(c.token);
    // A refresh token for the renewal to send when the stored access token has expired.
    session.refreshToken = "stored-rt";
    // What saving a renewed session will report, with the reason shown when it was not saved.
    session.stored = {c.stored, c.notSavedReason};
    session.region.Name = c.targetedRegion;
    session.group.Name = c.targetedGroup;
    session.loggedIn = c.loggedIn;
    // The console reads the case's input and collects what the command writes to each stream.
    MemoryUI io(c.input);
    // Set before RunCommand so the command decides colours from the case's switches, not from the
    // terminal running the tests.
    ScopedStreamColours colours(c.outColours, c.errColours);

    // The command gets the console, the environment and the transport as the installed program
    // gets them from the process, so the whole path from flag parsing to printing runs here.
    const Status outcome = RunCommand(session, c.args, {io.UI(), testEnvironment(), transport});

    // ExitStatus maps the outcome to the process status; on failure the message is streamed to
    // explain a mismatch.
    EXPECT_EQ(ExitStatus(outcome), c.status) << (outcome ? "" : outcome.error().message);
    // After a usage error the command's help follows, and help runs print long texts, so only the
    // start is compared; every other run must match standard output exactly.
    if (c.status == 2 || c.outStart) {
      EXPECT_TRUE(io.Out().starts_with(c.out)) << io.Out();
    } else {
      EXPECT_EQ(io.Out(), c.out);
    }
    EXPECT_EQ(io.Err(), c.err);
    std::vector<std::string> sent;
    // Collects "METHOD URL" for every request, the token service's included, so retries and
    // renewals show up in the expected list.
    for (const auto& request : transport->Requests()) {
      sent.push_back(request.method + " " + request.url);
      // The token service is asked with the client's own credentials.
      if (request.url.starts_with(kIAM)) continue;
      // Signed with the session's token (the renewed one, after a renewal),
      // its type given once.
      EXPECT_EQ(http::HeaderGet(request.headers, "Authorization"), kFreshToken) << request.url;
    }
    EXPECT_EQ(sent, c.sent);
    // Every canned exchange must have been asked for, so a case cannot pass while leaving out a
    // request it lists.
    EXPECT_EQ(transport->Unused(), std::vector<std::string>{});
    // Only the first search that has a body is looked at. The query is found inside the JSON body
    // as a string value, so quotes within it appear escaped, which is why the tables write them as
    // backslash and quote.
    if (!c.query.empty()) {
      std::string body;
      for (const auto& request : transport->Requests()) {
        if (request.url.starts_with(kSearch) && request.body) {
          body = *request.body;
          break;
        }
      }
      EXPECT_NE(body.find("\"query\":\"" + c.query + "\""), std::string::npos) << body;
    }
  }
};

// Two instance GUIDs. Most cases give dev kDevGuid and prod kProdGuid; the cases with one name in
// two groups give the dev in group g1 kProdGuid instead.
const std::string kDevGuid = "2e8b4d6f-3a5c-4f7e-9b1d-6c8e0a2f4b61";
const std::string kProdGuid = "7f3a9c2e-1b4d-4e8f-a6c0-2d5b8e1f4a70";
// Default (g1) and production (g2), and what refusing two instances named
// dev, one in each, prints.
const char* const kTwoGroups = R"({"resources":[{"id":"g1","name":"Default"},{"id":"g2","name":"production"}]})";
// The refusal lists each candidate with its group's name, found by resolving g1 and g2 through
// kTwoGroups. Every column but the last is padded to its widest cell plus three spaces, and the
// last cell just gets three, so "Region" is followed by three spaces and "eu-de" too; a blank line
// ends the table.
const std::string kTwoDevs =
    "FAILED\nMore than one instance is named dev. Choose one by giving its GUID or CRN to --name:\n"
    "Name   GUID                                   Resource Group   Region   \n"
    "dev    " + kProdGuid + "   Default          eu-de   \n"
    "dev    " + kDevGuid + "   production       eu-de   \n\n";

// Cases for the instance listing; a group lookup is expected only when a group other than all
// comes from -g or the session's target.
TEST_F(CommandsInProcess, ServiceInstances) {
  // Searches are POSTs, so each search, repeated ones included, appears as this string in the sent
  // lists.
  const std::string search = std::string("POST ") + kSearch;
  // Two instances, only the second marked as the default receiver.
  const std::string twoInstances = page({item("dev", kDevGuid), item("prod & <qa>", kProdGuid, true)});
  // Name is as wide as "prod & <qa>", eleven characters plus three, so "Name" takes ten spaces
  // after it and "dev" eleven; dev's empty Platform Metrics cell leaves six spaces after its
  // service name, three of padding and three after the empty cell.
  const std::string table =
      "Name          Region   State    Service Name     Platform Metrics   \n"
      "dev           eu-de    active   ostrex-monitor      \n"
      "prod & <qa>   eu-de    active   ostrex-monitor   Enabled   \n";
  // Printed before the search and closed by OK after it; --quiet drops both, and failing runs keep
  // this first line on standard output while FAILED goes to standard error.
  const std::string listing = "Listing service instances for eu-de region and for all resource group(s)...\nOK\n";
  // A page bringing a search_cursor, as a first page with limit 1 and one item does, is followed
  // by a second search carrying ?limit=1000. A group name is resolved through the group listing,
  // an exact match preferred over one that differs only in case, and the listing's next_url is
  // followed by its start parameter until a page repeats or a next_url has no start.
  const Case cases[] = {
      {"plain table", {"service-instances", "-r", "eu-de", "-g", "all"}, {{"POST", kSearch, 200, twoInstances}},
       0, listing + table, "", {search}},
      {"without flags the session's targets are listed",
       {"service-instances"},
       {{"GET", kGroups, 200, R"({"resources":[{"id":"g2","name":"Default"}]})"},
        {"POST", kSearch, 200, twoInstances}},
       0, "Listing service instances for us-south region and for Default resource group(s)...\nOK\n" + table, "",
       {std::string("GET ") + kGroups, search}, "", "us-south", "Default",
       "service_name:ostrex-monitor AND region:us-south AND doc.resource_group_id:g2"},
      {"quiet drops the progress line and OK",
       {"service-instances", "-r", "eu-de", "--arg", "--quiet"}, {{"POST", kSearch, 200, twoInstances}},
       0, table, "", {search}},
      {"a full page with a cursor is followed",
       {"service-instances", "-r", "eu-de", "-g", "all", "--quiet"},
       {{"POST", kSearch, 200, page({item("dev", kDevGuid)}, R"(,"limit":1,"search_cursor":"c1")")},
        {"POST", kSearch, 200, page({item("prod & <qa>", kProdGuid, true)}, R"(,"limit":100)")}},
       0, table, "", {search, search + "?limit=1000"}},
      {"group by name is looked up in the account",
       {"service-instances", "-r", "eu-de", "-g", "DEFAULT", "--quiet"},
       {{"GET", kGroups, 200, R"({"resources":[{"id":"g1","name":"prod"},{"id":"g2","name":"Default"}]})"},
        {"POST", kSearch, 200, twoInstances}},
       0, table, "", {std::string("GET ") + kGroups, search}, "", "", "",
       "service_name:ostrex-monitor AND region:eu-de AND doc.resource_group_id:g2"},
      {"an exact group name wins over one that matches ignoring case",
       {"service-instances", "-r", "eu-de", "-g", "Default", "--quiet"},
       {{"GET", kGroups, 200, R"({"resources":[{"id":"g1","name":"DEFAULT"},{"id":"g2","name":"Default"}]})"},
        {"POST", kSearch, 200, twoInstances}},
       0, table, "", {std::string("GET ") + kGroups, search}, "", "", "",
       "service_name:ostrex-monitor AND region:eu-de AND doc.resource_group_id:g2"},
      {"the group listing's next page is followed",
       {"service-instances", "-r", "eu-de", "-g", "default", "--quiet"},
       {{"GET", kGroups + std::string("?start=p+2"), 200, R"({"resources":[{"id":"g2","name":"Default"}]})"},
        {"GET", kGroups, 200,
         R"({"resources":[{"id":"g1","name":"prod"}],"next_url":"/v2/resource_groups?limit=1&start=p+2"})"},
        {"POST", kSearch, 200, twoInstances}},
       0, table, "", {std::string("GET ") + kGroups, std::string("GET ") + kGroups + "?start=p+2", search}, "", "",
       "", "service_name:ostrex-monitor AND region:eu-de AND doc.resource_group_id:g2"},
      {"a group listing that names its own page again stops",
       {"service-instances", "-r", "eu-de", "-g", "default", "--quiet"},
       {{"GET", kGroups, 200, R"({"resources":[],"next_url":"/v2/resource_groups?start=again"})", "application/json",
         true}},
       1, "", "FAILED\nSomething went wrong. the resource group listing repeated a page: the resource manager named an "
       "earlier page again\n\n",
       {std::string("GET ") + kGroups, std::string("GET ") + kGroups + "?start=again"}},
      {"a next page without a start is not followed on a guess",
       {"service-instances", "-r", "eu-de", "-g", "default", "--quiet"},
       {{"GET", kGroups, 200, R"({"resources":[],"next_url":"/v2/resource_groups?offset=5"})"}},
       1, "", "FAILED\nSomething went wrong. the resource group listing cannot go on: its next_url "
       "\"/v2/resource_groups?offset=5\" names no page to start at\n\n",
       {std::string("GET ") + kGroups}},
      {"the group found without an ID is an error, not an empty group",
       {"service-instances", "-r", "eu-de", "-g", "Default", "--quiet"},
       {{"GET", kGroups, 200, R"({"resources":[{"name":"Default"},{"id":"g2","name":"default"}]})"}},
       1, "", "FAILED\nSomething went wrong. the resource manager listed the resource group \"Default\" without an "
       "ID\n\n",
       {std::string("GET ") + kGroups}},
      {"unknown group fails before the search",
       {"service-instances", "-r", "eu-de", "-g", "nope"},
       {{"GET", kGroups, 200, R"({"resources":[{"id":"g1","name":"prod"}]})"}},
       1, "Listing service instances for eu-de region and for nope resource group(s)...\n",
       "FAILED\nResource group nope was not found.\n\n", {std::string("GET ") + kGroups}},
      {"a refused search is the listing's failure",
       {"service-instances", "-r", "eu-de", "-g", "all"},
       {{"POST", kSearch, 403, R"({"errors":[{"message":"forbidden here"}]})"}},
       1, "Listing service instances for eu-de region and for all resource group(s)...\n",
       "FAILED\nSomething went wrong. forbidden here\n\n", {search}},
      {"a search reset before any answer is asked again",
       {"service-instances", "-r", "eu-de", "-g", "all"},
       {{.method = "POST", .url = kSearch, .fault = Fault::Reset}, {"POST", kSearch, 200, twoInstances}},
       0, listing + table, "", {search, search}},
      {"a search service that does not answer fails at once",
       {"service-instances", "-r", "eu-de", "-g", "all"}, {},
       1, "Listing service instances for eu-de region and for all resource group(s)...\n",
       "FAILED\nSomething went wrong. no canned exchange for POST https://search.test/v3/resources/search\n\n",
       {search}},
      {"JSON joins a page the fast reader takes and one only the generic decoding reads",
       {"service-instances", "-r", "eu-de", "-g", "all", "--output", "json"},
       {{"POST", kSearch, 200, page({item("dev", kDevGuid)}, R"(,"limit":1,"search_cursor":"c1")")},
        // A repeated page member: the generic decoding keeps the last one.
        {"POST", kSearch, 200, page({item("prod & <qa>", kProdGuid, true)}, R"(,"limit":100,"limit":100)")}},
       0, "[\n" + jsonItem("dev", kDevGuid) + ",\n" + jsonItem("prod & <qa>", kProdGuid, true) + "\n]\n", "",
       {search, search + "?limit=1000"}},
      {"JSON of nothing found is an empty array",
       {"service-instances", "-r", "eu-de", "-g", "all", "--output", "json"},
       {{"POST", kSearch, 200, page({}, R"(,"limit":100)")}}, 0, "[]\n", "", {search}},
      {"JSON prints nothing when a later page fails",
       {"service-instances", "-r", "eu-de", "-g", "all", "--output", "json"},
       {{"POST", kSearch, 200, page({item("dev", kDevGuid)}, R"(,"limit":1,"search_cursor":"c1")")},
        {"POST", kSearch, 403, R"({"errors":[{"message":"forbidden here"}]})"}},
       1, "", "FAILED\nSomething went wrong. forbidden here\n\n", {search, search + "?limit=1000"}},
      {"an output nobody knows is a usage error",
       {"service-instances", "--output", "xml"}, {}, 2,
       "Incorrect usage. Check the command syntax and retry your request.\nNAME:\n   service-instances - ",
       "invalid value \"xml\" for flag --output: use json, wide or tsv\n", {}},
  };
  // The JSON cases expect output only once every page is in: a failing later page leaves standard
  // output empty, and no results print "[]". SCOPED_TRACE in Run names the failing case.
  for (const auto& c : cases) Run(c);
}

// Cases for making an instance the receiver of platform metrics: the search, the prompt, the
// updates and the recovery after a failed one.
TEST_F(CommandsInProcess, PlatformMetricsReceiver) {
  const std::string search = std::string("POST ") + kSearch;
  // An update of one instance is a PATCH of its controller path. When another instance receives,
  // the tables expect it switched off before the target is switched on: patchProd before patchDev.
  const std::string patchDev = std::string("PATCH ") + kInstances + kDevGuid;
  const std::string patchProd = std::string("PATCH ") + kInstances + kProdGuid;
  // A success answer without parameters, which the cases expect the command to accept; an answer
  // whose default_receiver is still false is reported as a failure instead.
  const std::string updated = R"({"id":"x"})";
  const std::string getDev = std::string("GET ") + kInstances + kDevGuid;
  // After an update fails or ends unclear, the cases expect the instances read back with GETs and
  // what they hold reported. A 4xx on the target first restores the previous receiver; a gateway
  // 5xx, a timeout or a cut answer brings no resend or restore, only the reads, which are retried
  // after a reset.
  const std::string getProd = std::string("GET ") + kInstances + kProdGuid;
  // The resource controller's record of an instance, as read back.
  const auto instanceRecord = [](const std::string& name, bool receiver) {
    // Holds only name and default_receiver; the expected lines naming who receives now come from
    // these values.
    return R"({"name":")" + name + R"(","parameters":{"default_receiver":)" + (receiver ? "true" : "false") + "}}";
  };
  // Printed after a switch, forced or confirmed: the target is enabled and the previous receiver
  // is named with its GUID.
  const std::string switched =
      "OK\nPlatform Metrics for instance dev has been enabled.\nprod (" + kProdGuid +
      ") no longer receives the platform metrics.\n";
  // Two instances of one name in different groups are told apart by the targeted group, matched
  // ignoring case, or else the run is refused with the candidate table; a GUID in --name picks one
  // with no group lookup. The prompt reads standard input, --force, --yes and -y skip it, and
  // giving --force with -y is a usage error.
  const Case cases[] = {
      {"no receiver yet: the instance is enabled",
       {"platform-metrics-receiver", "-n", "dev", "-r", "eu-de"},
       {{"POST", kSearch, 200, page({item("dev", kDevGuid)})},
        {"PATCH", kInstances + kDevGuid, 200, updated}},
       0, "OK\nPlatform Metrics for instance dev has been enabled.\n", "", {search, patchDev}},
      {"already the receiver: nothing is sent",
       {"platform-metrics-receiver", "-n", "dev", "-r", "eu-de"},
       {{"POST", kSearch, 200, page({item("dev", kDevGuid, true)})}},
       0, "OK\nPlatform Metrics already set for dev.\n", "", {search}},
      {"forced: the other receiver is turned off first and named",
       {"platform-metrics-receiver", "-n", "dev", "-r", "eu-de", "--force"},
       {{"POST", kSearch, 200, page({item("dev", kDevGuid), item("prod", kProdGuid, true)})},
        {"PATCH", kInstances + kProdGuid, 200, updated},
        {"PATCH", kInstances + kDevGuid, 200, updated}},
       0, switched, "", {search, patchProd, patchDev}},
      {"--yes is --force",
       {"platform-metrics-receiver", "-n", "dev", "-r", "eu-de", "--yes"},
       {{"POST", kSearch, 200, page({item("dev", kDevGuid), item("prod", kProdGuid, true)})},
        {"PATCH", kInstances + kProdGuid, 200, updated},
        {"PATCH", kInstances + kDevGuid, 200, updated}},
       0, switched, "", {search, patchProd, patchDev}},
      {"-y is --force",
       {"platform-metrics-receiver", "-n", "dev", "-r", "eu-de", "-y"},
       {{"POST", kSearch, 200, page({item("dev", kDevGuid), item("prod", kProdGuid, true)})},
        {"PATCH", kInstances + kProdGuid, 200, updated},
        {"PATCH", kInstances + kDevGuid, 200, updated}},
       0, switched, "", {search, patchProd, patchDev}},
      {"confirmed at the prompt: the instance that stopped is named too",
       {"platform-metrics-receiver", "-n", "dev", "-r", "eu-de"},
       {{"POST", kSearch, 200, page({item("dev", kDevGuid), item("prod", kProdGuid, true)})},
        {"PATCH", kInstances + kProdGuid, 200, updated},
        {"PATCH", kInstances + kDevGuid, 200, updated}},
       0, "You already have prod configured to receive platform metrics. Do you confirm to stop it? [y/N]> y\n" +
              switched,
       "", {search, patchProd, patchDev}, "y\n"},
      {"--force with its alias is two forms of one flag",
       {"platform-metrics-receiver", "-n", "dev", "--force", "-y"}, {}, 2,
       "Incorrect usage. Check the command syntax and retry your request.\nNAME:\n   platform-metrics-receiver - ",
       "Cannot use two forms of the same flag: y force\n", {}},
      {"declined at the prompt: nothing changes",
       {"platform-metrics-receiver", "-n", "dev", "-r", "eu-de"},
       {{"POST", kSearch, 200, page({item("dev", kDevGuid), item("prod", kProdGuid, true)})}},
       0, "You already have prod configured to receive platform metrics. Do you confirm to stop it? [y/N]> n\n"
       "Nothing was changed.\n", "",
       {search}, "n\n"},
      {"dry run as JSON sends no update",
       {"platform-metrics-receiver", "-n", "dev", "-r", "eu-de", "--dry-run", "--output", "json"},
       {{"POST", kSearch, 200, page({item("dev", kDevGuid), item("prod", kProdGuid, true)})}},
       0,
       "{\n  \"receiver\": {\n    \"name\": \"dev\",\n    \"guid\": \"" + kDevGuid +
           "\",\n    \"region\": \"eu-de\"\n  },\n  \"previous\": {\n    \"name\": \"prod\",\n    \"guid\": \"" +
           kProdGuid + "\",\n    \"region\": \"eu-de\"\n  },\n  \"changed\": false,\n  \"dry_run\": true\n}\n",
       "", {search}},
      {"the target refused: the previous receiver is restored",
       {"platform-metrics-receiver", "-n", "dev", "-r", "eu-de", "--force"},
       {{"POST", kSearch, 200, page({item("dev", kDevGuid), item("prod", kProdGuid, true)})},
        {"PATCH", kInstances + kProdGuid, 200, updated},
        {"PATCH", kInstances + kDevGuid, 403, R"({"errors":[{"message":"not yours"}]})"},
        {"PATCH", kInstances + kProdGuid, 200, updated},
        // After the restore both are read again: what they hold is what the answers said.
        {"GET", kInstances + kDevGuid, 200, instanceRecord("dev", false)},
        {"GET", kInstances + kProdGuid, 200, instanceRecord("prod", true)}},
       1, "", "FAILED\nnot yours\nprod receives the platform metrics again.\n\n",
       {search, patchProd, patchDev, patchProd, getDev, getProd}},
      {"restored, but the read-back names two receivers",
       {"platform-metrics-receiver", "-n", "dev", "-r", "eu-de", "--force"},
       {{"POST", kSearch, 200, page({item("dev", kDevGuid), item("prod", kProdGuid, true)})},
        {"PATCH", kInstances + kProdGuid, 200, updated},
        {"PATCH", kInstances + kDevGuid, 409, R"({"errors":[{"message":"busy elsewhere"}]})"},
        {"PATCH", kInstances + kProdGuid, 200, updated},
        {"GET", kInstances + kDevGuid, 200, instanceRecord("dev", true)},
        {"GET", kInstances + kProdGuid, 200, instanceRecord("prod", true)}},
       1, "", "FAILED\nbusy elsewhere\nThese instances now receive the platform metrics: dev, prod.\n\n",
       {search, patchProd, patchDev, patchProd, getDev, getProd}},
      // A gateway's 5xx says nothing of the update behind it: no restore on
      // a guess, the instances are read again, and the update may still come.
      {"a gateway answer to the update",
       {"platform-metrics-receiver", "-n", "dev", "-r", "eu-de", "--force"},
       {{"POST", kSearch, 200, page({item("dev", kDevGuid), item("prod", kProdGuid, true)})},
        {"PATCH", kInstances + kProdGuid, 200, updated},
        {"PATCH", kInstances + kDevGuid, 502, "<html>bad gateway</html>", "text/html"},
        {"GET", kInstances + kDevGuid, 200, instanceRecord("dev", false)},
        {"GET", kInstances + kProdGuid, 200, instanceRecord("prod", false)}},
       1, "", "FAILED\n502 Bad Gateway\nNo instance receives the platform metrics now.\nThe platform may still apply the "
       "update later.\n\n",
       {search, patchProd, patchDev, getDev, getProd}},
      {"a success answer holding the old value",
       {"platform-metrics-receiver", "-n", "dev", "-r", "eu-de"},
       {{"POST", kSearch, 200, page({item("dev", kDevGuid)})},
        {"PATCH", kInstances + kDevGuid, 200, instanceRecord("dev", false)},
        {"GET", kInstances + kDevGuid, 200, instanceRecord("dev", true)}},
       1, "", "FAILED\nthe resource controller answered the update of " + kDevGuid + " with \"default_receiver\": "
       "false\ndev now receives the platform metrics.\n\n",
       {search, patchDev, getDev}},
      {"a read-back holding a value that is not true or false",
       {"platform-metrics-receiver", "-n", "dev", "-r", "eu-de"},
       {{"POST", kSearch, 200, page({item("dev", kDevGuid)})},
        {"PATCH", kInstances + kDevGuid, 504, R"({"errors":[{"message":"gateway time-out"}]})"},
        {"GET", kInstances + kDevGuid, 200, R"({"name":"dev","parameters":{"default_receiver":"true"}})"}},
       1, "", "FAILED\ngateway time-out\nIt is not known whether the update was applied; reading the instances again "
       "failed: the resource controller's record of " + kDevGuid + " holds a \"default_receiver\" that is not true or "
       "false\n\n",
       {search, patchDev, getDev}},
      // An answer that is not the instance leaves the outcome unknown: the
      // instances are read again and named, in the language's list form.
      {"the outcome is unknown: the receivers now, in English",
       {"platform-metrics-receiver", "-n", "dev", "-r", "eu-de", "--force"},
       {{"POST", kSearch, 200, page({item("dev", kDevGuid), item("prod", kProdGuid, true)})},
        {"PATCH", kInstances + kProdGuid, 200, updated},
        {"PATCH", kInstances + kDevGuid, 200, "[]"},
        {"GET", kInstances + kDevGuid, 200, instanceRecord("dev", true)},
        {"GET", kInstances + kProdGuid, 200, instanceRecord("prod", true)}},
       1, "",
       "FAILED\nUnexpected answer from \"controller.test\" (status 200, content type \"application/json\"): cannot "
       "unmarshal array into a raw object\nThese instances now receive the platform metrics: dev, prod.\n\n",
       {search, patchProd, patchDev, getDev, getProd}},
      {"the outcome is unknown: the receivers now, in Japanese",
       {"platform-metrics-receiver", "-n", "dev", "-r", "eu-de", "--force"},
       {{"POST", kSearch, 200, page({item("dev", kDevGuid), item("prod", kProdGuid, true)})},
        {"PATCH", kInstances + kProdGuid, 200, updated},
        {"PATCH", kInstances + kDevGuid, 200, "[]"},
        {"GET", kInstances + kDevGuid, 200, instanceRecord("dev", true)},
        {"GET", kInstances + kProdGuid, 200, instanceRecord("prod", true)}},
       1, "",
       "FAILED\n\"controller.test\" からの予期しない応答です (状況 200、コンテンツ・タイプ \"application/json\"): "
       "cannot unmarshal array into a raw object\n現在、次のインスタンスがプラットフォーム・メトリックを受信しています: "
       "dev、prod。\n\n",
       {search, patchProd, patchDev, getDev, getProd}, "", "", "", "", "ja_JP"},
      // An update that timed out, was reset or whose answer broke off may
      // have been carried out: it is not sent again, the instances are read
      // again instead (over the retries of a read).
      {"the update timed out: the instances are read again",
       {"platform-metrics-receiver", "-n", "dev", "-r", "eu-de"},
       {{"POST", kSearch, 200, page({item("dev", kDevGuid)})},
        {.method = "PATCH", .url = kInstances + kDevGuid, .fault = Fault::TimedOut},
        {"GET", kInstances + kDevGuid, 200, instanceRecord("dev", true)}},
       1, "",
       "FAILED\nthe request to controller.test timed out after 60 seconds\n"
       "dev now receives the platform metrics.\n\n",
       {search, patchDev, getDev}},
      {"forced, the second update's answer cut: read again, after a reset",
       {"platform-metrics-receiver", "-n", "dev", "-r", "eu-de", "--force"},
       {{"POST", kSearch, 200, page({item("dev", kDevGuid), item("prod", kProdGuid, true)})},
        {"PATCH", kInstances + kProdGuid, 200, updated},
        {.method = "PATCH", .url = kInstances + kDevGuid, .body = updated, .fault = Fault::CutBody},
        {.method = "GET", .url = kInstances + kDevGuid, .fault = Fault::Reset},
        {"GET", kInstances + kDevGuid, 200, instanceRecord("dev", false)},
        {"GET", kInstances + kProdGuid, 200, instanceRecord("prod", false)}},
       1, "",
       "FAILED\ntransfer closed with 5 bytes remaining to read\n"
       "No instance receives the platform metrics now.\nThe platform may still apply the update later.\n\n",
       {search, patchProd, patchDev, getDev, getDev, getProd}},
      {"no instance of that name",
       {"platform-metrics-receiver", "-n", "gone", "-r", "eu-de"},
       {{"POST", kSearch, 200, page({item("dev", kDevGuid)})}},
       1, "", "FAILED\nNo instance found with name gone for targeted region eu-de. Use corvancloud monitoring "
       "service-instances to get list of instance names\n\n", {search}},
      {"a name in two groups: the targeted group's instance",
       {"platform-metrics-receiver", "-n", "dev", "-r", "eu-de"},
       {{"POST", kSearch, 200, page({item("dev", kProdGuid, true, "g1"), item("dev", kDevGuid, false, "g2")})},
        {"GET", kGroups, 200, kTwoGroups},
        {"PATCH", kInstances + kProdGuid, 200, updated},
        {"PATCH", kInstances + kDevGuid, 200, updated}},
       // The namesake in the other group is another receiver: asked about like any other.
       0, "You already have dev configured to receive platform metrics. Do you confirm to stop it? [y/N]> y\n"
       "OK\nPlatform Metrics for instance dev has been enabled.\ndev (" + kProdGuid +
           ") no longer receives the platform metrics.\n",
       "",
       {search, std::string("GET ") + kGroups, patchProd, patchDev}, "y\n", "", "PRODUCTION"},
      {"a name in two groups, none targeted: refused with the candidates",
       {"platform-metrics-receiver", "-n", "dev", "-r", "eu-de", "--force"},
       {{"POST", kSearch, 200, page({item("dev", kProdGuid, true, "g1"), item("dev", kDevGuid, false, "g2")})},
        {"GET", kGroups, 200, kTwoGroups}},
       1, "", kTwoDevs, {search, std::string("GET ") + kGroups}},
      {"a GUID in --name chooses one of them",
       {"platform-metrics-receiver", "-n", kDevGuid, "-r", "eu-de"},
       {{"POST", kSearch, 200, page({item("dev", kProdGuid, false, "g1"), item("dev", kDevGuid, false, "g2")})},
        {"PATCH", kInstances + kDevGuid, 200, updated}},
       0, "OK\nPlatform Metrics for instance dev has been enabled.\n", "", {search, patchDev}},
      {"a group listing that fails while telling them apart",
       {"platform-metrics-receiver", "-n", "dev", "-r", "eu-de", "--force"},
       {{"POST", kSearch, 200, page({item("dev", kProdGuid, true, "g1"), item("dev", kDevGuid, false, "g2")})},
        {"GET", kGroups, 403, R"({"errors":[{"message":"no groups for you"}]})"}},
       1, "", "FAILED\nSomething went wrong. no groups for you\n\n", {search, std::string("GET ") + kGroups}, "", "",
       "Default"},
      {"without --name it is a usage error", {"platform-metrics-receiver", "-r", "eu-de"}, {}, 2,
       "Incorrect usage. Check the command syntax and retry your request.\nNAME:\n   platform-metrics-receiver - ",
       "required flag not given: --name\n", {}},
  };
  // Each case runs with a session that is logged in, holds a fresh token and speaks en_US, unless
  // the case says otherwise.
  for (const auto& c : cases) Run(c);
}

// What needs no session (help, usage errors) and what a run without one says.
TEST_F(CommandsInProcess, SessionAndHelp) {
  const std::string usage = "Incorrect usage. Check the command syntax and retry your request.\n";
  // Expected on standard output, except in the JSON run, where it goes to standard error so
  // standard output holds data only.
  const std::string loginFirst = "Log in to the Corvan Cloud CLI by running `corvancloud login`.\n";
  // Not const: the loop below sets loggedIn and outStart on each case before running it.
  Case cases[] = {
      {"not logged in: nothing is sent", {"service-instances", "-r", "eu-de"}, {}, 4, loginFirst, "", {}},
      {"not logged in, machine output: standard output holds data only",
       {"alert", "list", "-n", "prod", "--output", "json"}, {}, 4, "", loginFirst, {}},
      {"help without a session", {"help"}, {}, 0, "NAME:\n   corvancloud monitoring - ", "", {}},
      {"a command's help without a session", {"alert", "list", "--help"}, {}, 0, "NAME:\n   list - ", "", {}},
      {"a misspelt flag: the usage error with the command's help",
       {"service-instances", "-regoin", "eu-de"}, {}, 2, usage + "NAME:\n   service-instances - ",
       "flag provided but not defined: -regoin\nDid you mean --region?\n", {}},
      {"an unknown command with a near name", {"alerts"}, {}, 2,
       "'alerts' is not a registered command. See 'corvancloud monitoring help'.\n", "Did you mean 'alert'?\n", {}},
  };
  for (auto& c : cases) {
    // Every case runs without a login, so the help cases show that help needs none, and the rest
    // end with status 4 or 2 and no request.
    c.loggedIn = false;
    // Only the successful cases print help, whose text is long, so only their start is compared;
    // usage errors get the start comparison from Run anyway.
    c.outStart = c.status == 0;
    Run(c);
  }
}

// An access token about to expire is renewed before the command's action
// runs, and what became of the renewal decides whether it runs.
TEST_F(CommandsInProcess, SessionRenewal) {
  using sdk::session::RenewedSession;
  // The token service is asked with a POST, expected before any other request in these runs.
  const std::string renew = std::string("POST ") + kIAM;
  const std::string search = std::string("POST ") + kSearch;
  // Drops the seven characters of "Bearer " so the renewal answer holds the bare token with its
  // type in token_type; Run then expects the scheme exactly once in the Authorization header.
  const std::string fresh = std::string(kFreshToken).substr(7);
  const std::string renewed = R"({"access_token":")" + fresh + R"(","refresh_token":"new-rt","token_type":"Bearer"})";
  // A renewal answered with the fresh token, then the listing the command runs with it.
  const std::vector<Exchange> renewedThenListed = {{"POST", kIAM, 200, renewed},
                                                   {"POST", kSearch, 200, page({item("dev", kDevGuid)})}};
  const std::vector<std::string> args = {"service-instances", "-r", "eu-de", "--quiet"};
  const std::string table = "Name   Region   State    Service Name     Platform Metrics   \n"
                            "dev    eu-de    active   ostrex-monitor      \n";
  const std::string loginFirst = "Log in to the Corvan Cloud CLI by running `corvancloud login`.\n";
  // Pairs a Case with what saving the renewal will report; the loop copies these into the Case's
  // own fields.
  struct Renewal {
    Case run;
    RenewedSession stored;
    std::string notSavedReason;
  };
  // Saved or not saved lets the command run, the latter with one line on standard error; LoggedOut
  // means the session ended meanwhile, exit 4 with only the renewal sent; a refused refresh token
  // is exit 4 with FAILED; an unreachable token service is exit 1 and nothing else is sent.
  const Renewal cases[] = {
      {{"renewed and saved: the command runs on the new token", args, renewedThenListed, 0, table, "",
        {renew, search}},
       RenewedSession::Stored, ""},
      {{"renewed for this run only: said once on standard error", args, renewedThenListed, 0, table,
        "The renewed session could not be saved, so the next command renews it again: disk full\n", {renew, search}},
       RenewedSession::NotSaved, "disk full"},
      {{"the session ended meanwhile: log in first, nothing else is sent", args, {{"POST", kIAM, 200, renewed}}, 4,
        loginFirst, "", {renew}},
       RenewedSession::LoggedOut, ""},
      {{"the stored login refused: FAILED, log in again", args,
        {{"POST", kIAM, 400, R"({"errorCode":"QVNIM0407E","errorMessage":"Provided refresh token is invalid"})"}},
        4, "", "FAILED\nInvalid refresh token. Use `corvancloud login` to get a new token.\n\n", {renew}},
       RenewedSession::Stored, ""},
      {{"the service unreachable: FAILED with the cause, the login kept", args,
        {{"POST", kIAM, 503, "<html>busy</html>", "text/html"}}, 1, "",
        "FAILED\nThe access token could not be renewed: 503 Service Unavailable\n\n", {renew}},
       RenewedSession::Stored, ""},
      {{"help needs no session", {"service-instances", "--help"}, {}, 0, "NAME:\n   service-instances - ", "", {}},
       RenewedSession::Stored, ""},
  };
  for (const auto& renewal : cases) {
    Case c = renewal.run;
    // Every case starts from the expired token so the session check renews before the action; the
    // help case shows help skips the check and sends nothing.
    c.token = kExpiredToken;
    c.stored = renewal.stored;
    c.notSavedReason = renewal.notSavedReason;
    // Only the help case has status 0 with nothing sent, so only it compares a start; the first
    // case, status 0 with two requests, must match the table exactly.
    c.outStart = c.status == 0 && c.sent.empty();
    Run(c);
  }
}

// A text takes the colour decision of the stream it is written to, whatever
// the other stream's is: a file behind one of them never gets escape codes.
TEST_F(CommandsInProcess, EachTextTakesTheColoursOfItsOwnStream) {
  const std::string search = std::string("POST ") + kSearch;
  // Two instances with prod already the receiver, so asking for dev raises the confirmation
  // question.
  const std::vector<Exchange> twoReceivers = {
      {"POST", kSearch, 200, page({item("dev", kDevGuid), item("prod", kProdGuid, true)})}};
  // What the declined JSON runs expect on standard output: prod named as receiver, no previous,
  // nothing changed, not a dry run.
  const std::string declined = "{\n  \"receiver\": {\n    \"name\": \"prod\",\n    \"guid\": \"" + kProdGuid +
                               "\",\n    \"region\": \"eu-de\"\n  },\n  \"previous\": null,\n  \"changed\": false,\n"
                               "  \"dry_run\": false\n}\n";
  const std::string question = "You already have prod configured to receive platform metrics. Do you confirm to stop it?";
  // The instance name and the prompt's marker wrapped in ANSI escape codes, 36;1 for bold cyan and
  // 0 to reset; the failures below use 31;1 bold red for FAILED and 33;1 bold yellow for commands
  // and flags.
  const std::string colouredQuestion =
      "You already have \x1b[36;1mprod\x1b[0m configured to receive platform metrics. Do you confirm to stop it? "
      "[y/N]\x1b[36;1m>\x1b[0m ";
  // Used by the plain failure case; the coloured one spells the same text with escape codes.
  const std::string noInstance = "No instance found with name gone for targeted region eu-de. Use corvancloud "
                                 "monitoring service-instances to get list of instance names\n\n";
  const std::vector<std::string> receiverJSON = {"platform-metrics-receiver", "-n", "dev", "-r", "eu-de", "--output", "json"};
  // In the JSON runs the question goes to standard error, in the plain run to standard output, and
  // each time it follows its own stream's colours. The third case gives no input, so reading the
  // answer hits EOF and the run fails with a hint to use --force.
  Case cases[] = {
      {"the JSON run's question on a plain standard error", receiverJSON, twoReceivers, 0, declined,
       question + " [y/N]> n\n", {search}, "n\n"},
      {"the JSON run's question on a coloured standard error", receiverJSON, twoReceivers, 0, declined,
       colouredQuestion + "n\n", {search}, "n\n"},
      {"an unread answer on a coloured standard error", receiverJSON, twoReceivers, 1, "",
       "\x1b[31;1mFAILED\x1b[0m\nCould not read from input: EOF\nUse \x1b[33;1m--force\x1b[0m to confirm without a "
       "question.\n\n",
       {search}},
      {"the question on a coloured standard output", {"platform-metrics-receiver", "-n", "dev", "-r", "eu-de"},
       twoReceivers, 0, colouredQuestion + "n\nNothing was changed.\n", "", {search}, "n\n"},
      {"a failure on a coloured standard error", {"platform-metrics-receiver", "-n", "gone", "-r", "eu-de"},
       {{"POST", kSearch, 200, page({item("dev", kDevGuid)})}}, 1, "",
       "\x1b[31;1mFAILED\x1b[0m\nNo instance found with name \x1b[36;1mgone\x1b[0m for targeted region "
       "\x1b[36;1meu-de\x1b[0m. Use \x1b[33;1mcorvancloud monitoring service-instances\x1b[0m to get list of instance "
       "names\n\n",
       {search}},
      {"a failure on a plain standard error", {"platform-metrics-receiver", "-n", "gone", "-r", "eu-de"},
       {{"POST", kSearch, 200, page({item("dev", kDevGuid)})}}, 1, "", "FAILED\n" + noInstance, {search}},
  };
  // Which stream shows colours in each case, in order.
  const std::pair<bool, bool> colours[] = {{true, false}, {false, true}, {false, true},
                                           {true, false}, {false, true}, {true, false}};
  // Keeps the two arrays the same length, so a case added without its colours fails to compile.
  static_assert(std::size(colours) == std::size(cases));
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    // The first value is standard output's switch, the second standard error's: the first case
    // colours only standard output yet expects a plain question on standard error.
    cases[i].outColours = colours[i].first;
    cases[i].errColours = colours[i].second;
    Run(cases[i]);
  }
}

// Cases for listing an instance's alerts: the instance search, the host of the alerts API and the
// filters.
TEST_F(CommandsInProcess, AlertList) {
  const std::string search = std::string("POST ") + kSearch;
  const std::string alerts = std::string("GET ") + kAlerts;
  // One page holding prod, the instance whose alerts are listed.
  const std::string found = page({item("prod", kProdGuid)});
  // Four alerts whose names hold characters such as % and <, which the table prints as given.
  // Severity labels differ in case, HIGH and High, and no alert has a type member, so the JSON
  // case expects an empty type.
  const std::string answer = R"({"alerts":[
    {"name":"CPU above 90%","enabled":true,"severityLabel":"HIGH","condition":"cpu > 90"},
    {"name":"Disk <10% free","enabled":false,"severityLabel":"LOW","condition":"free < 10"},
    {"name":"Restart","enabled":true,"severityLabel":"INFO","condition":"restarts > 0"},
    {"name":"Slow","enabled":false,"severityLabel":"High","condition":"p99 > 2"}]})";
  // -s takes a comma list matched ignoring case and -e keeps alerts of that enabled state:
  // "high,low" with "-e false" leaves Disk (LOW) and Slow (High), CPU (HIGH) dropping out as
  // enabled. The alerts host comes from --region, else the session's region, else the found
  // instance's own; only an exact name counts, and a region that makes no valid host fails before
  // any request.
  const Case cases[] = {
      {"every alert as a table",
       {"alert", "list", "-n", "prod", "-r", "eu-de"},
       {{"POST", kSearch, 200, found}, {"GET", kAlerts, 200, answer}},
       0,
       "OK\n"
       "Enabled   Severity   Name             Condition   \n"
       "True      HIGH       CPU above 90%    cpu > 90   \n"
       "False     LOW        Disk <10% free   free < 10   \n"
       "True      INFO       Restart          restarts > 0   \n"
       "False     High       Slow             p99 > 2   \n",
       "", {search, alerts}},
      {"severity and enabled filters together",
       {"alert", "list", "-n", "prod", "-r", "eu-de", "-s", "high,low", "-e", "false"},
       {{"POST", kSearch, 200, found}, {"GET", kAlerts, 200, answer}},
       0,
       "OK\n"
       "Enabled   Severity   Name             Condition   \n"
       "False     LOW        Disk <10% free   free < 10   \n"
       "False     High       Slow             p99 > 2   \n",
       "", {search, alerts}},
      {"without --region the session's region names the alert API",
       {"alert", "list", "-n", "prod", "-s", "info", "--quiet"},
       {{"POST", kSearch, 200, found}, {"GET", "https://us-south.alerts.test/api/alerts", 200, answer}},
       0,
       "Enabled   Severity   Name      Condition   \n"
       "True      INFO       Restart   restarts > 0   \n",
       "", {search, "GET https://us-south.alerts.test/api/alerts"}, "", "us-south"},
      {"without --region or a targeted region, every region: the instance's own names the alert API",
       {"alert", "list", "-n", "prod", "-s", "info", "--quiet"},
       {{"POST", kSearch, 200, found}, {"GET", kAlerts, 200, answer}},
       0, "Enabled   Severity   Name      Condition   \nTrue      INFO       Restart   restarts > 0   \n", "",
       {search, alerts}, "", "", "", "(service_name:ostrex-monitor AND region:* AND name:\\\"prod\\\")"},
      {"nothing passes the filter",
       {"alert", "list", "-n", "prod", "-r", "eu-de", "-s", "critical"},
       {{"POST", kSearch, 200, found}, {"GET", kAlerts, 200, answer}},
       0, "OK\nNo alerts found.\n", "", {search, alerts}},
      {"JSON keeps the service's texts",
       {"alert", "list", "-n", "prod", "-r", "eu-de", "-s", "info", "--output", "json"},
       {{"POST", kSearch, 200, found}, {"GET", kAlerts, 200, answer}},
       0,
       "[\n  {\n    \"type\": \"\",\n    \"name\": \"Restart\",\n    \"enabled\": true,\n    \"severityLabel\": \"INFO\",\n"
       "    \"condition\": \"restarts > 0\"\n  }\n]\n",
       "", {search, alerts}},
      {"no instance of that name",
       {"alert", "list", "-n", "prod", "-r", "eu-de"},
       {{"POST", kSearch, 200, page({})}},
       1, "", "FAILED\nNo instance found with name prod for targeted region eu-de. Use corvancloud monitoring "
       "service-instances to get list of instance names\n\n", {search}},
      {"the alert API refuses",
       {"alert", "list", "-n", "prod", "-r", "eu-de"},
       {{"POST", kSearch, 200, found}, {"GET", kAlerts, 403, R"({"errors":[{"message":"no access"}]})"}},
       1, "", "FAILED\n403 Forbidden\n\n", {search, alerts}},
      {"a region that cannot name a host sends nothing",
       {"alert", "list", "-n", "prod", "-r", "eu/de"}, {},
       1, "Malformed URL:  parse \"https://eu/de.alerts.test\": invalid character \"/\" in host name\n",
       "FAILED\nparse \"https://eu/de.alerts.test\": invalid character \"/\" in host name\n\n", {}},
      {"a phrase match is not the instance",
       {"alert", "list", "-n", "prod", "-r", "eu-de"},
       {{"POST", kSearch, 200, page({item("prod-old", kDevGuid)})}},
       1, "", "FAILED\nNo instance found with name prod for targeted region eu-de. Use corvancloud monitoring "
       "service-instances to get list of instance names\n\n", {search}},
      {"the exact name among phrase matches, on the second page",
       {"alert", "list", "-n", "prod", "-r", "eu-de", "-s", "info", "--quiet"},
       {{"POST", kSearch, 200, page({item("prod-old", kDevGuid)}, R"(,"limit":1,"search_cursor":"c1")")},
        {"POST", kSearch, 200, page({item("prod", kProdGuid)}, R"(,"limit":1000)")},
        {"GET", kAlerts, 200, answer}},
       0, "Enabled   Severity   Name      Condition   \nTrue      INFO       Restart   restarts > 0   \n", "",
       {search, search + "?limit=1000", alerts}},
      {"the same name in two groups, the host targeting one by its name",
       {"alert", "list", "-n", "prod", "-r", "eu-de", "-s", "info", "--quiet"},
       {{"POST", kSearch, 200, page({item("prod", kDevGuid, false, "g1"), item("prod", kProdGuid, false, "g2")})},
        {"GET", kGroups, 200, kTwoGroups},
        {"GET", kAlerts, 200, answer}},
       0, "Enabled   Severity   Name      Condition   \nTrue      INFO       Restart   restarts > 0   \n", "",
       {search, std::string("GET ") + kGroups, alerts}, "", "", "Production"},
      {"a GUID in --name is also looked for as a GUID and a CRN",
       {"alert", "list", "-n", kProdGuid, "-r", "eu-de", "-s", "info", "--quiet"},
       {{"POST", kSearch, 200, found}, {"GET", kAlerts, 200, answer}},
       0, "Enabled   Severity   Name      Condition   \nTrue      INFO       Restart   restarts > 0   \n", "",
       {search, alerts}, "", "", "",
       "(service_name:ostrex-monitor AND region: eu-de AND (name:\\\"" + kProdGuid + "\\\" OR doc.guid:\\\"" +
           kProdGuid + "\\\" OR crn:\\\"" + kProdGuid + "\\\"))"},
      {"an enabled state nobody knows is a usage error",
       {"alert", "list", "-n", "prod", "-e", "maybe"}, {}, 2,
       "Incorrect usage. Check the command syntax and retry your request.\nNAME:\n   list - ",
       "invalid value \"maybe\" for flag -e: use true or false\n", {}},
  };
  // A refusal from the alert API is expected as its status line only, while a refused search shows
  // the service's own error text.
  for (const auto& c : cases) Run(c);
}

}  // namespace
}  // namespace monitoring::plugin
