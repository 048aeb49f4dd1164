// The three commands under the host's "de_DE" locale: messages, table headers,
// prompts and the failure marker all come from the German catalogues.
#include <gtest/gtest.h>

#include "e2e/commands_fixture.hpp"

namespace monitoring::e2e {
namespace {

class GermanCommands : public CommandsTest {
 protected:
  void SetUp() override {
    CommandsTest::SetUp();
    LogIn();
    SetHostValue("Locale", "de_DE");
  }
};

TEST_F(GermanCommands, CommandsPrintGermanTexts) {
  const std::string noInstance =
      "FEHLGESCHLAGEN\nKeine Instanz mit dem Namen nope in der Zielregion us-south gefunden. Verwenden Sie "
      "corvancloud monitoring service-instances, um eine Liste der Instanznamen abzurufen\n\n";
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::string input;
    std::string out;
    std::string err;
  } cases[] = {
      {"instance table", {"service-instances"}, "",
       "Serviceinstanzen für die Region us-south und für die Ressourcengruppe(n) Default werden aufgelistet...\n"
       "OK\n"
       "Name          Region     Status   Servicename      Plattformmetriken   \n"
       "dev-monitor   us-south   active   ostrex-monitor      \n",
       ""},
      {"no instance found", {"service-instances", "-r", "jp-tok", "-g", "production"}, "",
       "Serviceinstanzen für die Region jp-tok und für die Ressourcengruppe(n) production werden aufgelistet...\n"
       "OK\n"
       "Keine Serviceinstanz gefunden.\n",
       ""},
      {"alert table", {"alert", "list", "--name", "dev-monitor", "--output", "wide"}, "",
       "Alerts für dev-monitor in der Region us-south werden aufgelistet...\n"
       "OK\n"
       "Aktiviert   Schweregrad   Name         Bedingung   \n"
       "True        LOW           Error rate   sum(http.errors) > 5   \n",
       ""},
      {"no alerts", {"alert", "list", "--name", "dev-monitor", "--severity", "high"}, "",
       "OK\nKeine Alerts gefunden.\n", ""},
      {"no instance of that name", {"alert", "list", "--name", "nope"}, "", "", noInstance},
      {"receiver prompt", {"platform-metrics-receiver", "--name", "dev-monitor"}, "vielleicht\nn\n",
       "Für den Empfang von Plattformmetriken ist bereits prod-monitor konfiguriert. Möchten Sie dies wirklich "
       "beenden? [y/N]> vielleicht\n"
       "Geben Sie 'y', 'n', 'yes' oder 'no' ein.\n"
       "Für den Empfang von Plattformmetriken ist bereits prod-monitor konfiguriert. Möchten Sie dies wirklich "
       "beenden? [y/N]> n\n",
       ""},
      {"receiver already set", {"platform-metrics-receiver", "--name", "prod-monitor"}, "",
       "OK\nPlattformmetriken sind für prod-monitor bereits festgelegt.\n", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto run = Monitoring(c.args, c.input);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, c.out);
    EXPECT_EQ(run.err, c.err);
  }
  EXPECT_TRUE(Recorded("PATCH", "/v2/resource_instances/").empty()) << "a German no must change nothing";
}

TEST_F(GermanCommands, FailuresAndUsageErrorsAreGerman) {
  AddFault({{"method", "POST"},
            {"path", "/v3/resources/search"},
            {"status", 500},
            {"body", R"({"errors":[{"message":"search broke"}]})"}});
  auto failed = Monitoring({"service-instances", "--quiet"});
  EXPECT_EQ(failed.status, 1);
  EXPECT_EQ(failed.out, "");
  EXPECT_EQ(failed.err, "FEHLGESCHLAGEN\nEs ist ein Fehler aufgetreten. search broke\n\n");

  auto usage = Monitoring({"service-instances", "--output", "JSON"});
  EXPECT_EQ(usage.status, 0);
  EXPECT_TRUE(usage.out.starts_with(
      "Falsche Verwendung. Überprüfen Sie die Befehlssyntax und wiederholen Sie Ihre Anforderung.\n"))
      << usage.out;
}

}  // namespace
}  // namespace monitoring::e2e
