// Texts that a language review corrected, checked in all ten locales against
// the embedded catalogues: each row is what a user of that locale must read.
// The English row guards that scripts and the host's users keep their texts.

#include <map>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "i18n/assets.hpp"
#include "sdk/i18n/resources.hpp"
#include "sdk/i18n/translation_store.hpp"

namespace monitoring::i18n {
namespace {

using Catalogue = std::map<std::string, std::string>;

// A failed read or parse adds a non-fatal failure and returns an empty map. Each later lookup then
// shows a missing marker instead of ending the run. If an id appears twice, emplace keeps its
// first translation.
Catalogue parse(const Result<std::string>& bytes) {
  Catalogue out;
  if (!bytes) {
    ADD_FAILURE() << bytes.error().message;
    return out;
  }
  auto messages = sdk::i18n::ParseCatalogue(*bytes);
  if (!messages) {
    ADD_FAILURE() << messages.error().message;
    return out;
  }
  for (auto& m : *messages) out.emplace(m.id, m.translation);
  return out;
}

// Plugin and runtime catalogues come from different Asset functions and different folder names.
Catalogue pluginCatalogue(const std::string& locale) {
  return parse(Asset("i18n/locales/" + locale + ".all.json"));
}

Catalogue runtimeCatalogue(const std::string& locale) {
  return parse(sdk::i18n::Asset("i18n/resources/" + locale + ".all.json"));
}

// A missing id yields "<missing id>" instead of an empty string, so a failed comparison names the
// absent entry.
std::string text(const Catalogue& catalogue, const std::string& id) {
  auto it = catalogue.find(id);
  return it == catalogue.end() ? "<missing " + id + ">" : it->second;
}

constexpr const char* kPromptId = "t_output_prompt_message";

// One row per locale. Runtime fields are looked up by their English text as the id. Plugin fields
// are looked up by t_ keys, apart from the table header "State".
struct Reviewed {
  const char* locale;
  // Runtime catalogue.
  const char* ok;
  const char* failed;
  const char* enterNumber;  // followed by " (n)> " on the terminal
  const char* elapsed;      // HTTP trace
  const char* response;     // HTTP trace
  // Plugin catalogue.
  const char* state;        // table header
  const char* enabledFlag;  // help of `alert list --enabled`
  const char* all;          // progress line of `service-instances`
  const char* prompt;       // receiver confirmation
};

// The French values contain U+00A0 and U+202F no-break spaces, which must match the catalogue byte
// for byte.
const Reviewed kReviewed[] = {
    {.locale = "en_US",
     .ok = "OK",
     .failed = "FAILED",
     .enterNumber = "\nEnter a number",
     .elapsed = "Elapsed:",
     .response = "RESPONSE:",
     .state = "State",
     .enabledFlag = "Boolean value if a instance is enabled or not.",
     .all = "all",
     .prompt = "You already have %s configured to receive platform metrics. Do you confirm to stop it?"},
    {.locale = "de_DE",
     .ok = "OK",
     .failed = "FEHLGESCHLAGEN",
     .enterNumber = "\nGeben Sie eine Zahl ein",
     .elapsed = "Verstrichene Zeit:",
     .response = "ANTWORT:",
     .state = "Status",
     .enabledFlag = "Boolescher Wert, der angibt, ob ein Alert aktiviert ist oder nicht.",
     .all = "alle",
     .prompt = "Für den Empfang von Plattformmetriken ist bereits %s konfiguriert. Möchten Sie wirklich, dass diese "
               "Instanz keine Plattformmetriken mehr empfängt?"},
    {.locale = "es_ES",
     .ok = "CORRECTO",
     .failed = "ERROR",
     .enterNumber = "\nEspecifique un número",
     .elapsed = "Transcurrido:",
     .response = "RESPUESTA:",
     .state = "Estado",
     .enabledFlag = "Valor booleano que indica si una alerta está habilitada o no.",
     .all = "todos",
     .prompt = "Ya tiene %s configurada para recibir las métricas de plataforma. ¿Confirma que desea que deje de "
               "recibirlas?"},
    {.locale = "fr_FR",
     .ok = "OK",
     .failed = "ÉCHEC",
     .enterNumber = "\nEntrez un nombre",
     .elapsed = "Temps écoulé\u00a0:",
     .response = "RÉPONSE\u00a0:",
     .state = "État",
     .enabledFlag = "Valeur booléenne indiquant si une alerte est activée ou non.",
     .all = "tous",
     .prompt = "%s est déjà configurée pour recevoir les métriques de plateforme. Confirmez-vous l'arrêt de cette "
               "réception\u202f?"},
    {.locale = "it_IT",
     .ok = "OK",
     .failed = "NON RIUSCITO",
     .enterNumber = "\nImmettere un numero",
     .elapsed = "Tempo trascorso:",
     .response = "RISPOSTA:",
     .state = "Stato",
     .enabledFlag = "Valore booleano che indica se un avviso è abilitato o meno.",
     .all = "tutti",
     .prompt = "%s è già configurata per ricevere le metriche della piattaforma. Confermare che questa istanza smetta "
               "di riceverle?"},
    {.locale = "ja_JP",
     .ok = "OK",
     .failed = "失敗",
     .enterNumber = "\n数値を入力してください",
     .elapsed = "経過時間:",
     .response = "応答:",
     .state = "状態",
     .enabledFlag = "アラートが有効かどうかを示すブール値。",
     .all = "すべて",
     .prompt = "プラットフォーム・メトリックを受信するように既に %s が構成されています。その受信を停止してもよろしいですか?"},
    {.locale = "ko_KR",
     .ok = "성공",
     .failed = "실패",
     .enterNumber = "\n숫자를 입력하십시오",
     .elapsed = "경과 시간:",
     .response = "응답:",
     .state = "상태",
     .enabledFlag = "경보의 사용 여부를 나타내는 부울 값입니다.",
     .all = "전체",
     .prompt = "플랫폼 메트릭을 수신하도록 이미 %s이(가) 구성되어 있습니다. 이 인스턴스의 플랫폼 메트릭 수신을 "
               "중지하시겠습니까?"},
    {.locale = "pt_BR",
     .ok = "OK",
     .failed = "FALHA",
     .enterNumber = "\nInsira um número",
     .elapsed = "Decorrido:",
     .response = "RESPOSTA:",
     .state = "Estado",
     .enabledFlag = "Valor booleano que indica se um alerta está ativado ou não.",
     .all = "todos",
     .prompt = "Você já tem %s configurada para receber as métricas da plataforma. Confirma que deseja que ela deixe "
               "de recebê-las?"},
    {.locale = "zh_Hans",
     .ok = "成功",
     .failed = "失败",
     .enterNumber = "\n输入数字",
     .elapsed = "耗时：",
     .response = "响应：",
     .state = "状态",
     .enabledFlag = "表示警报是否已启用的布尔值。",
     .all = "所有",
     .prompt = "您已将 %s 配置为接收平台指标。是否确认让该实例停止接收平台指标？"},
    {.locale = "zh_Hant",
     .ok = "成功",
     .failed = "失敗",
     .enterNumber = "\n輸入數字",
     .elapsed = "經歷時間：",
     .response = "回應：",
     .state = "狀態",
     .enabledFlag = "表示警示是否已啟用的布林值。",
     .all = "所有",
     .prompt = "您已將 %s 配置為接收平台度量值。是否確認讓該實例停止接收平台度量值？"},
};

TEST(ReviewedTranslations, EachLocaleReadsTheCorrectedTexts) {
  // Adding or dropping a locale fails here until the table is changed to match.
  ASSERT_EQ(std::size(kReviewed), 10u);
  for (const Reviewed& r : kReviewed) {
    SCOPED_TRACE(r.locale);
    // Both catalogues are read for every locale. A missing file gives one failure from parse and a
    // missing marker for each of its fields.
    const Catalogue runtime = runtimeCatalogue(r.locale);
    const Catalogue plugin = pluginCatalogue(r.locale);
    EXPECT_EQ(text(runtime, "OK"), r.ok);
    EXPECT_EQ(text(runtime, "FAILED"), r.failed);
    EXPECT_EQ(text(runtime, "\nEnter a number"), r.enterNumber);
    EXPECT_EQ(text(runtime, "Elapsed:"), r.elapsed);
    EXPECT_EQ(text(runtime, "RESPONSE:"), r.response);
    EXPECT_EQ(text(plugin, "State"), r.state);
    EXPECT_EQ(text(plugin, "t_flag_enabled"), r.enabledFlag);
    EXPECT_EQ(text(plugin, "t_output_scope_all"), r.all);
    EXPECT_EQ(text(plugin, kPromptId), r.prompt);
  }
}

// Single texts a later review corrected: the catalogue's own terms ("métricas
// da plataforma", 平台度量值, 콘텐츠), the polite Korean question, and
// full-width punctuation in Chinese. The other locales read these texts
// correctly already and are covered by the catalogue file tests.
struct ReviewedText {
  // One corrected text: the locale, its message id and the exact translation expected.
  const char* locale;
  const char* id;
  const char* text;
};

// The same id may appear for several locales, and rows of one locale need not be adjacent.
const ReviewedText kReviewedTexts[] = {
    {"pt_BR", "t_output_receiver_restored", "%s recebe as métricas da plataforma novamente."},
    {"pt_BR", "t_output_receiver_not_restored", "Não foi possível restaurar %s: %s. %s recebe as métricas da plataforma."},
    {"pt_BR", "t_output_receiver_none",
     "Não foi possível restaurar %s: %s. Nenhuma instância recebe as métricas da plataforma agora."},
    {"ko_KR", "t_command_did_you_mean", "'{{.Command}}'을(를) 입력하려고 하셨습니까?"},
    {"ko_KR", "t_unexpected_answer",
     "{{.Host}}에서 예상치 못한 응답(상태 {{.Status}}, 콘텐츠 유형 {{.ContentType}}): {{.Reason}}"},
    {"zh_Hans", "t_command_did_you_mean", "您是不是指 '{{.Command}}'？"},
    {"zh_Hans", "t_token_renewal_failed", "无法更新访问令牌：{{.Cause}}"},
    {"zh_Hans", "t_unexpected_answer",
     "来自 {{.Host}} 的意外响应（状态 {{.Status}}，内容类型 {{.ContentType}}）：{{.Reason}}"},
    {"zh_Hans", "t_output_receiver_not_restored", "无法复原 %s：%s。%s 接收平台指标。"},
    {"zh_Hans", "t_output_receiver_none", "无法复原 %s：%s。当前没有实例接收平台指标。"},
    {"zh_Hant", "t_command_did_you_mean", "您是不是指 '{{.Command}}'？"},
    {"zh_Hant", "t_token_renewal_failed", "無法更新存取記號：{{.Cause}}"},
    {"zh_Hant", "t_unexpected_answer",
     "來自 {{.Host}} 的非預期回應（狀態 {{.Status}}，內容類型 {{.ContentType}}）：{{.Reason}}"},
    {"zh_Hant", "t_output_receiver_restored", "%s 重新接收平台度量值。"},
    {"zh_Hant", "t_output_receiver_not_restored", "無法還原 %s：%s。%s 接收平台度量值。"},
    {"zh_Hant", "t_output_receiver_none", "無法還原 %s：%s。目前沒有實例接收平台度量值。"},
    // The impersonal Italian register, idiomatic confirmations, the French
    // infinitive of a flag's help, sentences that are not joined by a colon.
    {"it_IT", "t_trace_file_foreign",
     "il file appartiene a un altro utente; il file di log deve appartenere all'utente corrente"},
    {"it_IT", "t_output_dry_run_nothing", "Non è stato modificato nulla: si trattava di un'esecuzione di prova."},
    {"it_IT", "t_output_confirm_with_force", "Utilizzare %s per confermare senza che venga posta la domanda."},
    {"es_ES", "t_output_confirm_with_force", "Utilice %s para confirmar sin que se le pregunte."},
    {"fr_FR", "t_flag_dry_run", "Indiquer quelle instance recevrait les métriques de plateforme, sans rien modifier."},
    {"fr_FR", "t_output_receiver_unknown",
     "Impossible de savoir si la modification a été appliquée\u00a0; les instances n'ont pas pu être relues\u00a0: %s"},
    {"fr_FR", "t_output_confirm_with_force", "Utilisez %s pour confirmer sans qu'une question soit posée."},
    {"ja_JP", "t_output_dry_run_nothing", "ドライランのため、何も変更されませんでした。"},
    {"ko_KR", "t_session_not_saved", "갱신된 세션을 저장할 수 없으므로 다음 명령에서 세션을 다시 갱신합니다: {{.Cause}}"},
    {"ko_KR", "t_output_dry_run_nothing", "테스트 실행이므로 변경된 사항이 없습니다."},
    {"pt_BR", "t_resource_group_not_found", "Não foi possível localizar o grupo de recursos %s."},
    {"pt_BR", "t_output_confirm_with_force", "Use %s para confirmar sem que a pergunta seja feita."},
    {"zh_Hans", "t_output_confirm_with_force", "使用 %s 可在不询问的情况下确认。"},
    // The count after a label, so that the participle agrees with any count.
    {"es_ES", "t_progress_listing_instances", "Listando las instancias de servicio… encontradas: {{.Count}}"},
    {"fr_FR", "t_progress_listing_instances",
     "Affichage de la liste des instances de service… trouvées\u00a0: {{.Count}}"},
    {"it_IT", "t_progress_listing_instances", "Elenco delle istanze del servizio in corso… trovate: {{.Count}}"},
    {"pt_BR", "t_progress_listing_instances", "Listando as instâncias de serviço… encontradas: {{.Count}}"},
};

TEST(ReviewedTranslations, EachCorrectedTextReadsAsReviewed) {
  std::map<std::string, Catalogue> catalogues;
  for (const ReviewedText& r : kReviewedTexts) {
    SCOPED_TRACE(std::string(r.locale) + ": " + r.id);
    // The first row of a locale inserts an empty map and fills it. Later rows of that locale reuse
    // it, so each catalogue is parsed once however its rows are spread.
    auto [it, fresh] = catalogues.try_emplace(r.locale);
    if (fresh) it->second = pluginCatalogue(r.locale);
    EXPECT_EQ(text(it->second, r.id), r.text);
  }
}

// How each language writes numbers and lists: the digit group separator, how
// many digits must stand before the first group (Spanish keeps "8005" whole)
// and what joins the names of a list.
TEST(ReviewedTranslations, EachCatalogueNamesItsNumberAndListPunctuation) {
  // The catalogues store these settings as ordinary translations under t_ ids, so the digit count
  // is compared as the text "1" or "2".
  struct Punctuation {
    const char* locale;
    const char* groupSeparator;
    const char* minimumGrouping;
    const char* listSeparator;
  };
  const Punctuation cases[] = {
      {"en_US", ",", "1", ", "},      {"de_DE", ".", "1", ", "},      {"es_ES", ".", "2", ", "},
      {"fr_FR", "\u202f", "1", ", "}, {"it_IT", ".", "1", ", "},      {"ja_JP", ",", "1", "、"},
      {"ko_KR", ",", "1", ", "},      {"pt_BR", ".", "1", ", "},      {"zh_Hans", ",", "1", "、"},
      {"zh_Hant", ",", "1", "、"},
  };
  for (const Punctuation& c : cases) {
    SCOPED_TRACE(c.locale);
    const Catalogue plugin = pluginCatalogue(c.locale);
    EXPECT_EQ(text(plugin, "t_digit_group_separator"), c.groupSeparator);
    EXPECT_EQ(text(plugin, "t_digit_minimum_grouping"), c.minimumGrouping);
    EXPECT_EQ(text(plugin, "t_list_separator"), c.listSeparator);
  }
}

// Each catalogue names the platform's metrics one way, in every text.
TEST(ReviewedTranslations, EachCatalogueKeepsItsTermForThePlatformMetrics) {
  // Each pair forbids one phrase anywhere in that locale's plugin catalogue. The zh_Hant entries
  // forbid 平台度量 directly followed by punctuation, so the longer 平台度量值 still passes.
  const std::pair<const char*, const char*> stray[] = {{"pt_BR", "métricas de plataforma"}, {"zh_Hant", "平台度量。"},
                                                       {"zh_Hant", "平台度量："}, {"zh_Hant", "平台度量:"}};
  for (const auto& [locale, wrong] : stray) {
    for (const auto& [id, translation] : pluginCatalogue(locale)) {
      SCOPED_TRACE(std::string(locale) + ": " + id);
      EXPECT_EQ(translation.find(wrong), std::string::npos) << translation;
    }
  }
}

// Chinese texts use full-width punctuation after Chinese words; an ASCII ":",
// "," or "?" next to a CJK character is a slip. The ASCII brackets around
// placeholders and commands stay as they are.
TEST(ReviewedTranslations, ChineseTextsUseFullWidthPunctuation) {
  // Looks at the byte three places before end, which is the lead byte of a three-byte character
  // ending just before that position. With fewer than three preceding bytes it answers false.
  const auto isCJK = [](std::string_view s, std::size_t end) {
    // The three-byte UTF-8 forms of U+3000..U+9FFF start with 0xE3..0xE9.
    return end >= 3 && static_cast<unsigned char>(s[end - 3]) >= 0xE3 &&
           static_cast<unsigned char>(s[end - 3]) <= 0xE9;
  };
  for (const char* locale : {"zh_Hans", "zh_Hant"}) {
    for (const auto& [id, translation] : pluginCatalogue(locale)) {
      SCOPED_TRACE(std::string(locale) + ": " + id);
      // UTF-8 continuation bytes are never ASCII, so every ':', ',' or '?' found here is real
      // punctuation. Only the character before it is checked.
      for (std::size_t i = 0; i < translation.size(); ++i) {
        const char c = translation[i];
        if (c == ':' || c == ',' || c == '?') {
          EXPECT_FALSE(isCJK(translation, i)) << translation;
        }
      }
    }
  }
}

// French puts a blank before ":" and "?"; it must be the no-break kind (U+00A0
// before ":", the narrow U+202F before "?") so that a terminal never wraps the
// sign alone onto the next line.
TEST(ReviewedTranslations, FrenchPunctuationNeverFollowsABreakingBlank) {
  const std::string nbsp = "\u00a0";
  const std::string narrow = "\u202f";
  // The plugin and runtime catalogues are checked by the same rules, and set names the catalogue
  // in the trace.
  for (const auto& [set, catalogue] : {std::pair{"plugin", pluginCatalogue("fr_FR")},
                                       std::pair{"runtime", runtimeCatalogue("fr_FR")}}) {
    for (const auto& [id, translation] : catalogue) {
      SCOPED_TRACE(std::string(set) + ": " + id);
      // Starts at 1 because position 0 has nothing before it. A ":" may follow U+00A0 but not a
      // plain or narrow blank. A "?" may follow U+202F but not a plain blank or U+00A0.
      for (std::size_t i = 1; i < translation.size(); ++i) {
        const std::string before = translation.substr(0, i);
        if (translation[i] == ':') {
          EXPECT_FALSE(before.ends_with(" ") || before.ends_with(narrow)) << translation;
        } else if (translation[i] == '?') {
          EXPECT_FALSE(before.ends_with(" ") || before.ends_with(nbsp)) << translation;
        }
      }
    }
  }
}

}  // namespace
}  // namespace monitoring::i18n
