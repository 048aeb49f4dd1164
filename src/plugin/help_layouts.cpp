#include "plugin/help_layouts.hpp"

#include "i18n/i18n.hpp"

namespace monitoring::plugin {
namespace {

using i18n::T;

// The command list of the application and group layouts: one line per
// visible command, its name and description in two aligned columns.
constexpr const char* kCommandList =
    "\n   {{range .VisibleCommands}}{{.Name}}{{with .ShortName}}, {{.}}{{end}}{{ \"\\t\" }} {{.Description}}\n   "
    "{{end}}";

// After each layout as it always was, so that everything above stays where
// people and scripts know it: the help topics under the application help,
// the examples under a command's help.
std::string topicList() {
  return "{{with .HelpTopics}}" + T("t_help_topics") + "\n{{range .}}   {{.Name}}{{ \"\\t\" }}{{.Summary}}\n{{end}}\n{{end}}";
}

std::string exampleList() {
  return "{{with .Examples}}" + T("t_help_examples") + "\n{{range .}}   {{.Description}}\n      $ {{.Command}}\n\n{{end}}{{end}}";
}

}  // namespace

const std::string& HelpTemplate() {
  static const std::string layout =
      T("t_help_name") + "\n   {{.Name}} - {{.Usage}}\n\n" + T("t_help_usage") +
      "\n   {{.Name}} command [arguments...] [options...]\n\n" + T("t_help_commands") + kCommandList + "\n" +
      // The sentence keeps "{{.Name}}" as a placeholder of the layout itself.
      T("t_help_more_information", {{"CmdHelp", "{{.Name}} help [command]"}}) + "\n\n" + topicList();
  return layout;
}

const std::string& CommandHelpTemplate() {
  static const std::string layout = T("t_help_name") + "\n   {{.Name}} - {{.Description}}{{with .ShortName}}\n" +
                                    T("t_help_alias") + "\n   {{.}}{{end}}\n\n" + T("t_help_usage") +
                                    "\n   {{.Usage}}\n{{with .VisibleFlags}}\n" + T("t_help_options") +
                                    "\n{{range .}}   {{.}}\n{{end}}{{end}}\n" + exampleList();
  return layout;
}

const std::string& SubcommandHelpTemplate() {
  static const std::string layout = T("t_help_name") + "\n   {{.Name}} - {{.Usage}}\n\n" + T("t_help_usage") +
                                    "\n   {{.Name}} command [arguments...] [options...]\n{{if .Commands}}\n" +
                                    T("t_help_commands") + kCommandList + "{{end}}\n";
  return layout;
}

sdk::cli::HelpTemplates HelpLayouts() { return {HelpTemplate(), CommandHelpTemplate(), SubcommandHelpTemplate()}; }

}  // namespace monitoring::plugin
