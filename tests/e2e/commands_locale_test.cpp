// The commands under translated host locales: messages, table headers,
// prompts and the markers all come from that locale's catalogues.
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

// All cases run one after another in one logged-in session against one platform, so a case that
// changed a receiver would alter the cases after it; the PATCH check at the end guards that.
TEST_F(GermanCommands, CommandsPrintGermanTexts) {
  // A lookup by a name that matches no instance fails: the text goes to err, not out, with status
  // 1, and the FAILED block ends with an empty line.
  const std::string noInstance =
      "FEHLGESCHLAGEN\nKeine Instanz mit dem Namen nope in der Zielregion us-south gefunden. Verwenden Sie "
      "corvancloud monitoring service-instances, um eine Liste der Instanznamen abzurufen\n\n";
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::string input;
    // Expected stdout, compared whole; in the receiver case each typed answer follows its prompt,
    // and a word outside y, n, yes and no draws the German reminder and the same question again,
    // while the [y/N] letters stay English.
    std::string out;
    std::string err;
    // Defaults to 0, so successful cases may leave it out; only the failed lookup sets 1.
    int status = 0;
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
      {"no instance of that name", {"alert", "list", "--name", "nope"}, "", "", noInstance, 1},
      {"receiver prompt", {"platform-metrics-receiver", "--name", "dev-monitor"}, "vielleicht\nn\n",
       "Für den Empfang von Plattformmetriken ist bereits prod-monitor konfiguriert. Möchten Sie wirklich, dass "
       "diese Instanz keine Plattformmetriken mehr empfängt? [y/N]> vielleicht\n"
       "Geben Sie 'y', 'n', 'yes' oder 'no' ein.\n"
       "Für den Empfang von Plattformmetriken ist bereits prod-monitor konfiguriert. Möchten Sie wirklich, dass "
       "diese Instanz keine Plattformmetriken mehr empfängt? [y/N]> n\n"
       "Es wurde nichts geändert.\n",
       "", 0},
      {"receiver already set", {"platform-metrics-receiver", "--name", "prod-monitor"}, "",
       "OK\nPlattformmetriken sind für prod-monitor bereits festgelegt.\n", ""},
  };
  // SCOPED_TRACE labels any failure with the case name, since all cases share one test.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto run = Monitoring(c.args, c.input);
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(run.out, c.out);
    EXPECT_EQ(run.err, c.err);
  }
  // Covers the whole loop: neither the declined German question nor the already-set receiver may
  // have sent a PATCH to a resource instance.
  EXPECT_TRUE(Recorded("PATCH", "/v2/resource_instances/").empty()) << "a German no must change nothing";
}

// Listing everything and the receiver question as users of four locales read
// them: the scope "all" is the locale's own word, the success marker and the
// question are the corrected translations, and a French table stays aligned
// with its accented header and the narrow no-break space before "?".
class TranslatedCommands : public CommandsTest {
 protected:
  // Unlike GermanCommands, no locale is set here; each case sets its own before it runs.
  void SetUp() override {
    CommandsTest::SetUp();
    LogIn();
  }
};

TEST_F(TranslatedCommands, ListingEverythingAndTheReceiverQuestion) {
  // German, French and Korean share these rows because their header words are no wider than the
  // cells. Widths count display columns: 8 wide Japanese characters count 16, and 4 spaces make
  // 20, the same as "staging & qa <eu>" plus 3. An empty Platform Metrics cell leaves 6 spaces
  // after ostrex-monitor: 3 of column padding, then 3 trailing. Spanish builds its own rows
  // because "Nombre de servicio" (18) is wider than "ostrex-monitor" (14), which pads that column
  // to 21.
  const std::string rows =
      "prod-monitor        us-south   active   ostrex-monitor   Enabled   \n"
      "dev-monitor         us-south   active   ostrex-monitor      \n"
      "staging & qa <eu>   eu-de      active   ostrex-monitor      \n"
      "Überwachung-café    eu-de      active   ostrex-monitor      \n"
      "監視インスタンス    jp-tok     active   ostrex-monitor      \n";
  struct Case {
    const char* locale;
    std::string listing;
    std::string question;
  } cases[] = {
      {"de_DE",
       "Serviceinstanzen für die Region alle und für die Ressourcengruppe(n) alle werden aufgelistet...\n"
       "OK\n"
       "Name                Region     Status   Servicename      Plattformmetriken   \n" + rows,
       "Für den Empfang von Plattformmetriken ist bereits prod-monitor konfiguriert. Möchten Sie wirklich, dass "
       "diese Instanz keine Plattformmetriken mehr empfängt? [y/N]> n\n"
       "Es wurde nichts geändert.\n"},
      {"fr_FR",
       "Affichage de la liste des instances de service pour la région tous et pour le ou les groupes de "
       "ressources tous...\n"
       "OK\n"
       "Nom                 Région     État     Nom du service   Métriques de plateforme   \n" + rows,
       "prod-monitor est déjà configurée pour recevoir les métriques de plateforme. Confirmez-vous l'arrêt de "
       "cette réception\u202f? [y/N]> n\n"
       "Rien n'a été modifié.\n"},
      {"es_ES",
       "Listando las instancias de servicio de la región todos y de los grupos de recursos todos...\n"
       "CORRECTO\n"
       "Nombre              Región     Estado   Nombre de servicio   Métricas de plataforma   \n"
       "prod-monitor        us-south   active   ostrex-monitor       Enabled   \n"
       "dev-monitor         us-south   active   ostrex-monitor          \n"
       "staging & qa <eu>   eu-de      active   ostrex-monitor          \n"
       "Überwachung-café    eu-de      active   ostrex-monitor          \n"
       "監視インスタンス    jp-tok     active   ostrex-monitor          \n",
       "Ya tiene prod-monitor configurada para recibir las métricas de plataforma. ¿Confirma que desea que deje "
       "de recibirlas? [y/N]> n\n"
       "No se ha cambiado nada.\n"},
      {"ko_KR",
       "전체 지역 및 전체 리소스 그룹의 서비스 인스턴스를 나열하는 중...\n"
       "성공\n"
       "이름                지역       상태     서비스 이름      플랫폼 메트릭   \n" + rows,
       "플랫폼 메트릭을 수신하도록 이미 prod-monitor이(가) 구성되어 있습니다. 이 인스턴스의 플랫폼 메트릭 수신을 "
       "중지하시겠습니까? [y/N]> n\n"
       "변경된 사항이 없습니다.\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.locale);
    // Set before both runs of the case, in the session that ran under the previous locale.
    SetHostValue("Locale", c.locale);
    auto listing = Monitoring({"service-instances", "--all-regions", "--all-resource-groups"});
    EXPECT_EQ(listing.status, 0);
    EXPECT_EQ(listing.out, c.listing);
    EXPECT_EQ(listing.err, "");
    // prod-monitor holds the receiver role, so asking for dev-monitor raises the question; the n
    // answer must leave the role where it is.
    auto question = Monitoring({"platform-metrics-receiver", "--name", "dev-monitor"}, "n\n");
    EXPECT_EQ(question.status, 0);
    EXPECT_EQ(question.out, c.question);
    EXPECT_EQ(question.err, "");
  }
  EXPECT_TRUE(Recorded("PATCH", "/v2/resource_instances/").empty()) << "a declined question must change nothing";
}

// Status 1 marks a failed request and status 2 a usage error; in German both frames are
// translated, while the usage reason on err stays English.
TEST_F(GermanCommands, FailuresAndUsageErrorsAreGerman) {
  // The search answers 500 with an error body, and its message is appended after the German
  // generic sentence.
  AddFault({{"method", "POST"},
            {"path", "/v3/resources/search"},
            {"status", 500},
            {"body", R"({"errors":[{"message":"search broke"}]})"}});
  // --quiet suppresses the progress line, so nothing reaches out before the failure.
  auto failed = Monitoring({"service-instances", "--quiet"});
  EXPECT_EQ(failed.status, 1);
  EXPECT_EQ(failed.out, "");
  EXPECT_EQ(failed.err, "FEHLGESCHLAGEN\nEs ist ein Fehler aufgetreten. search broke\n\n");

  // An output form outside json, wide and tsv is rejected; the German usage text goes to out.
  auto usage = Monitoring({"service-instances", "--output", "XML"});
  EXPECT_EQ(usage.status, 2);
  EXPECT_EQ(usage.err, "invalid value \"XML\" for flag --output: use json, wide or tsv\n");
  EXPECT_TRUE(usage.out.starts_with(
      "Falsche Verwendung. Überprüfen Sie die Befehlssyntax und wiederholen Sie Ihre Anforderung.\n"))
      << usage.out;
}

}  // namespace
}  // namespace monitoring::e2e
