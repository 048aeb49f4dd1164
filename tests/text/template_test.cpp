/*
 * Checks Template::Parse and Execute, and RenderTemplate, which takes name, source and data
 * together. The cases cover field lookup by dotted path on json data, if/with/range and their else
 * branches, literals, trim markers, comments, and the exact text of parse and execution errors.
 * Render turns a failure into an "ERROR: " line, so an expected result and an expected error
 * compare in one EXPECT_EQ. The help layouts are assembled from headings and fragments, parsed
 * once and executed with several data values. Parse errors carry the template name and line;
 * execution errors also carry a column and the failing action.
 */
#include "text/template.hpp"

#include <gtest/gtest.h>

namespace monitoring::text {
namespace {

using nlohmann::json;

// The name "t" given here is the one that appears as "template: t:" in the expected errors.
std::string Render(std::string_view source, const json& data) {
  auto out = RenderTemplate("t", source, data);
  if (!out) return "ERROR: " + out.error().message;
  return *out;
}

// The help layouts of the plugin, assembled from the English headings the
// way the plugin assembles them from its catalogue.
const std::string kMoreInformation = "Enter '{{.Name}} help [command]' for more information about a command.";
// Each visible command prints its name, then ", " and the short name only when ShortName is
// non-empty, then a tab from the string-literal action, then the description. The "\n   " after
// each entry also follows the last one, which leaves a line of three spaces before the closing
// hint.
const std::string kAppHelp = std::string("NAME:") + "\n   {{.Name}} - {{.Usage}}\n\n" + "USAGE:" +
                             "\n   {{.Name}} command [arguments...] [options...]\n\n" + "COMMANDS:" +
                             "\n   {{range .VisibleCommands}}{{.Name}}{{with .ShortName}}, {{.}}{{end}}{{ \"\\t\" }} "
                             "{{.Description}}\n   {{end}}\n" +
                             kMoreInformation + "\n\n";
// The ALIAS heading sits inside the with on ShortName, so an empty ShortName ends the NAME line
// with a single newline. OPTIONS appears only when VisibleFlags is a non-empty list, and each flag
// is printed with {{.}}.
const std::string kCommandHelp = std::string("NAME:") + "\n   {{.Name}} - {{.Description}}{{with .ShortName}}\n" +
                                 "ALIAS:" + "\n   {{.}}{{end}}\n\n" + "USAGE:" + "\n   {{.Usage}}\n{{with .VisibleFlags}}\n" +
                                 "OPTIONS:" + "\n{{range .}}   {{.}}\n{{end}}{{end}}\n";
// The whole COMMANDS section sits inside {{if .Commands}}, so an empty or missing Commands list
// leaves only NAME and USAGE.
const std::string kSubcommandHelp =
    std::string("NAME:") + "\n   {{.Name}} - {{.Usage}}\n\n" + "USAGE:" +
    "\n   {{.Name}} command [arguments...] [options...]\n{{if .Commands}}\n" + "COMMANDS:" +
    "\n   {{range .VisibleCommands}}{{.Name}}{{with .ShortName}}, {{.}}{{end}}{{ \"\\t\" }} {{.Description}}\n   "
    "{{end}}{{end}}\n";

TEST(TemplateHelpLayouts, ApplicationHelpListsVisibleCommands) {
  json app = {
      {"Name", "corvancloud monitoring"},
      {"Usage", "Manage Corvan Cloud monitoring."},
      {"VisibleCommands",
       {{{"Name", "service-instances"}, {"ShortName", ""}, {"Description", "List instances."}},
        {{"Name", "help"}, {"ShortName", "h"}, {"Description", ""}}}},
  };
  auto layout = Template::Parse("help", kAppHelp);
  ASSERT_TRUE(layout) << layout.error().message;
  auto out = layout->Execute(app);
  ASSERT_TRUE(out) << out.error().message;
  // help has ShortName "h" and an empty Description, so its line is "help, h\t ". The first
  // command has an empty ShortName and so gets no comma.
  EXPECT_EQ(*out,
            "NAME:\n   corvancloud monitoring - Manage Corvan Cloud monitoring.\n\n"
            "USAGE:\n   corvancloud monitoring command [arguments...] [options...]\n\n"
            "COMMANDS:\n   service-instances\t List instances.\n   help, h\t \n   \n"
            "Enter 'corvancloud monitoring help [command]' for more information about a command.\n\n");
}

TEST(TemplateHelpLayouts, CommandHelpWithAndWithoutFlagsOrAlias) {
  struct Case {
    const char* name;
    json data;
    const char* want;
  };
  // A missing VisibleFlags key is false just like an empty list, so both cases drop OPTIONS.
  const Case cases[] = {
      {"flags, no alias",
       {{"Name", "platform-metrics-receiver"},
        {"Description", "Configures platform metrics."},
        {"ShortName", ""},
        {"Usage", "corvancloud monitoring platform-metrics-receiver --name NAME [--force]"},
        {"VisibleFlags", {"--name value, -n value\tName of the resource.", "--force\tForce action."}}},
       "NAME:\n   platform-metrics-receiver - Configures platform metrics.\n\n"
       "USAGE:\n   corvancloud monitoring platform-metrics-receiver --name NAME [--force]\n\n"
       "OPTIONS:\n   --name value, -n value\tName of the resource.\n   --force\tForce action.\n\n"},
      {"no flags, with alias",
       {{"Name", "list"}, {"Description", "Lists alerts."}, {"ShortName", "ls"}, {"Usage", "alert list"},
        {"VisibleFlags", json::array()}},
       "NAME:\n   list - Lists alerts.\nALIAS:\n   ls\n\nUSAGE:\n   alert list\n\n"},
      {"flags absent altogether",
       {{"Name", "x"}, {"Description", "d"}, {"Usage", "u"}},
       "NAME:\n   x - d\n\nUSAGE:\n   u\n\n"},
  };
  // The layout is parsed once and executed for each case.
  auto layout = Template::Parse("help", kCommandHelp);
  ASSERT_TRUE(layout) << layout.error().message;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto out = layout->Execute(c.data);
    ASSERT_TRUE(out) << out.error().message;
    EXPECT_EQ(*out, c.want);
  }
}

TEST(TemplateHelpLayouts, SubcommandHelpShowsCommandsOnlyWhenThereAreSome) {
  json group = {
      {"Name", "corvancloud monitoring alert"},
      {"Usage", "Manage alerts."},
      {"Commands", {{{"Name", "list"}}}},
      {"VisibleCommands", {{{"Name", "list"}, {"Description", "Lists alerts."}}, {{"Name", "help"}}}},
  };
  // The help entry has no Description, so the missing key prints "<no value>" rather than failing.
  EXPECT_EQ(Render(kSubcommandHelp, group),
            "NAME:\n   corvancloud monitoring alert - Manage alerts.\n\n"
            "USAGE:\n   corvancloud monitoring alert command [arguments...] [options...]\n\n"
            "COMMANDS:\n   list\t Lists alerts.\n   help\t <no value>\n   \n");
  // An empty Commands list is false, which drops the COMMANDS section.
  group["Commands"] = json::array();
  EXPECT_EQ(Render(kSubcommandHelp, group),
            "NAME:\n   corvancloud monitoring alert - Manage alerts.\n\n"
            "USAGE:\n   corvancloud monitoring alert command [arguments...] [options...]\n\n");
}

// Values are inserted as text and never parsed as template again. Integers print without a
// fraction, 1e21 prints as "1e+21", and null, a missing key, missing data or a missing inner key
// print "<no value>". {{.}} on an object prints "map[" with keys sorted and separated by spaces,
// lists in brackets, and null inside a list as "<nil>". So {"b":[1,"x",null],"a":true} gives
// "map[a:true b:[1 x <nil>]]". HTML is not escaped.
TEST(TemplatePlaceholders, FillsFromDataMapLiterally) {
  struct Case {
    const char* name;
    const char* source;
    json data;
    const char* want;
  };
  const Case cases[] = {
      {"unknown command message",
       "'{{.Command}}' is not a registered command. See 'corvancloud {{.PluginName}} help'.",
       {{"Command", "frobnicate"}, {"PluginName", "monitoring"}},
       "'frobnicate' is not a registered command. See 'corvancloud monitoring help'."},
      {"value holding braces is not expanded again",
       "Enter '{{.CmdHelp}}' for more information about a command.",
       {{"CmdHelp", "{{.Name}} help [command]"}},
       "Enter '{{.Name}} help [command]' for more information about a command."},
      {"numbers", "Status code: {{.StatusCode}}, {{.Ratio}}, {{.Big}}", {{"StatusCode", 401}, {"Ratio", 0.5}, {"Big", 1e21}},
       "Status code: 401, 0.5, 1e+21"},
      {"bool and null", "{{.On}} {{.Off}} {{.Nothing}}", {{"On", true}, {"Off", false}, {"Nothing", nullptr}},
       "true false <no value>"},
      {"missing key", "a {{.Missing}} b", {{"Other", 1}}, "a <no value> b"},
      {"missing data map", "x={{.Name}}", nullptr, "x=<no value>"},
      {"missing inner key", "{{.A.B.C}}", {{"A", json::object()}}, "<no value>"},
      {"nested field", "{{.A.B}}", {{"A", {{"B", "deep"}}}}, "deep"},
      {"dot prints composite like fmt", "{{.}}", {{"b", json::array({1, "x", nullptr})}, {"a", true}},
       "map[a:true b:[1 x <nil>]]"},
      {"html is not escaped", "{{.V}}", {{"V", "<a & b>"}}, "<a & b>"},
      {"no actions", "plain text with } and { braces", nullptr, "plain text with } and { braces"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Render(c.source, c.data), c.want);
  }
}

// Empty text, zero, zero float, false, null, and empty lists and maps count as false. Anything
// else counts as true, including a negative number or a list holding 0. with also rebinds dot to
// the value, while if leaves dot unchanged.
TEST(TemplateControl, IfAndWithFollowGoTruthiness) {
  struct Case {
    const char* name;
    json value;
    bool truthy;
  };
  const Case cases[] = {
      {"empty text", "", false},   {"text", "x", true},        {"zero", 0, false},
      {"one", 1, true},            {"zero float", 0.0, false}, {"negative float", -0.5, true},
      {"false", false, false},     {"true", true, true},       {"null", nullptr, false},
      {"empty list", json::array(), false}, {"list", json::array({0}), true},
      {"empty map", json::object(), false}, {"map", {{"a", 0}}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const json data = {{"X", c.value}};
    EXPECT_EQ(Render("{{if .X}}yes{{else}}no{{end}}", data), c.truthy ? "yes" : "no");
    EXPECT_EQ(Render("{{with .X}}yes{{else}}no{{end}}", data), c.truthy ? "yes" : "no");
  }
  // A missing key is false for if, not an error.
  EXPECT_EQ(Render("{{if .Missing}}yes{{else}}no{{end}}", json::object()), "no");
  EXPECT_EQ(Render("{{with .X}}[{{.}}]{{end}}", {{"X", "inner"}}), "[inner]");
  EXPECT_EQ(Render("{{if .X}}{{.X}}{{end}}", {{"X", "dot unchanged"}}), "dot unchanged");
  // else if and else with chain like nested branches: with A false and B equal to 1, the second
  // branch prints "b".
  EXPECT_EQ(Render("{{if .A}}a{{else if .B}}b{{else}}c{{end}}", {{"A", false}, {"B", 1}}), "b");
  EXPECT_EQ(Render("{{with .A}}a{{else with .B}}{{.}}{{end}}", {{"A", ""}, {"B", "b"}}), "b");
}

// range binds dot to each element. Over a map it visits the values in key order, so b:2, a:1, c:3
// gives "123". An empty, missing or null value runs the else branch, or prints nothing when there
// is none. Inside the loop, $ still names the root data.
TEST(TemplateControl, RangeSetsDotAndFallsBackToElse) {
  struct Case {
    const char* name;
    const char* source;
    json data;
    const char* want;
  };
  const Case cases[] = {
      {"list", "{{range .L}}<{{.}}>{{end}}", {{"L", {"a", "b"}}}, "<a><b>"},
      {"list of records", "{{range .L}}{{.N}},{{end}}", {{"L", {{{"N", 1}}, {{"N", 2}}}}}, "1,2,"},
      {"map in key order", "{{range .M}}{{.}}{{end}}", {{"M", {{"b", 2}, {"a", 1}, {"c", 3}}}}, "123"},
      {"empty list uses else", "{{range .L}}x{{else}}none{{end}}", {{"L", json::array()}}, "none"},
      {"missing uses else", "{{range .L}}x{{else}}none{{end}}", json::object(), "none"},
      {"null without else", "a{{range .L}}x{{end}}b", {{"L", nullptr}}, "ab"},
      {"root variable inside", "{{range .L}}{{$.P}}{{.}} {{end}}", {{"L", {1, 2}}, {"P", "#"}}, "#1 #2 "},
      {"nested range", "{{range .L}}[{{range .}}{{.}}{{end}}]{{end}}", {{"L", {{1, 2}, json::array(), {3}}}}, "[12][][3]"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Render(c.source, c.data), c.want);
  }
}

TEST(TemplateSyntax, LiteralsTrimMarkersAndComments) {
  struct Case {
    const char* name;
    const char* source;
    const char* want;
  };
  const Case cases[] = {
      {"tab literal", "a{{ \"\\t\" }}b", "a\tb"},
      {"escapes", R"({{"\u00e9\x41\101\n\\\""}})", "\xc3\xa9" "AA\n\\\""},
      {"raw string", "{{`a\\tb`}}", "a\\tb"},
      {"number and bool constants", "{{3}} {{-2}} {{1.5}} {{true}}", "3 -2 1.5 true"},
      {"trim left", "a  \n {{- \"b\"}}", "ab"},
      {"trim right", "{{\"a\" -}} \n\t b", "ab"},
      {"trim both around text", "x {{- /* note */ -}} y", "xy"},
      {"minus without space is a number", "{{-3}}", "-3"},
      {"comment alone", "a{{/* hidden {{ }} */}}b", "ab"},
      {"spaces inside action", "{{   .V   }}", "v"},
      {"newline inside action", "{{if\n.V}}yes{{end}}", "yes"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Render(c.source, {{"V", "v"}}), c.want);
  }
}

TEST(TemplateErrors, MalformedTemplatesGiveGoParseErrors) {
  struct Case {
    const char* name;
    const char* source;
    const char* want;
  };
  const Case cases[] = {
      {"unclosed action", "{{.Name", "template: t:1: unclosed action"},
      {"missing end", "{{if .X}}a", "template: t:1: unexpected EOF"},
      {"missing end on later line", "{{range .X}}\na\n", "template: t:3: unexpected EOF"},
      {"stray end", "a\n{{end}}", "template: t:2: unexpected {{end}}"},
      {"stray else", "{{else}}", "template: t:1: unexpected {{else}}"},
      {"second else", "{{if .A}}{{else}}{{else}}{{end}}", "template: t:1: expected end; found {{else}}"},
      {"unknown function", "{{join .X \",\"}}", "template: t:1: function \"join\" not defined"},
      {"empty action", "{{}}", "template: t:1: missing value for command"},
      {"if without value", "{{if}}x{{end}}", "template: t:1: missing value for if"},
      {"range without value", "{{range}}x{{end}}", "template: t:1: missing value for range"},
      {"unterminated string", "{{\"abc}}", "template: t:1: unterminated quoted string"},
      {"unterminated raw string", "{{`abc}}", "template: t:1: unterminated raw quoted string"},
      {"bad escape", "{{\"\\q\"}}", "template: t:1: invalid syntax"},
      {"bad character", "{{.A !}}", "template: t:1: bad character U+0021 '!'"},
      {"unclosed comment", "{{/* x }}", "template: t:1: unclosed comment"},
      {"words after end", "{{if .A}}{{end x}}", "template: t:1: unexpected \"x\" in end"},
      {"undefined variable", "{{$x}}", "template: t:1: undefined variable \"$x\""},
      {"field after constant", "{{\"a\".B}}", "template: t:1: unexpected . after term \"\\\"a\\\"\""},
      {"constant as later pipeline stage", "{{.A | \"b\"}}", "template: t:1: non executable command in pipeline stage 2"},
      {"error line counts newlines", "a\nb\n{{.A !}}", "template: t:3: bad character U+0021 '!'"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto parsed = Template::Parse("t", c.source);
    ASSERT_FALSE(parsed);
    EXPECT_EQ(parsed.error().message, c.want);
  }
}

// Execution errors add a column and the failing action: "template: t:LINE:COL: executing "t" at
// <ACTION>: message". Numbers from the data are reported as float64, and a field of null is
// reported as a nil pointer. In the range case, the action's context text is cut to its first 20
// characters followed by "...".
TEST(TemplateErrors, ExecutionErrorsNameThePlace) {
  struct Case {
    const char* name;
    const char* source;
    json data;
    const char* want;
  };
  const Case cases[] = {
      {"field of a text", "{{.A.B}}", {{"A", "s"}},
       "template: t:1:4: executing \"t\" at <.A.B>: can't evaluate field B in type string"},
      {"field of null", "x{{.A.B}}", {{"A", nullptr}},
       "template: t:1:5: executing \"t\" at <.A.B>: nil pointer evaluating interface {}.B"},
      {"field of a list", "{{range .L}}{{.N}}{{end}}", {{"L", {1}}},
       "template: t:1:14: executing \"t\" at <.N>: can't evaluate field N in type float64"},
      {"range over text", "x\n  {{range .A}}{{end}}", {{"A", "s"}},
       "template: t:2:10: executing \"t\" at <{{range .A}}{{end}}>: range can't iterate over s"},
      {"long context is cut", "{{range .A}}abcdefghijk{{end}}", {{"A", 5}},
       "template: t:1:8: executing \"t\" at <{{range .A}}abcdefgh...>: range can't iterate over 5"},
      {"argument to a field", "{{.A .B}}", {{"A", 1}},
       "template: t:1:2: executing \"t\" at <.A>: A is not a method but has arguments"},
      {"nil command", "{{nil}}", nullptr, "template: t:1:2: executing \"t\" at <nil>: nil is not a command"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Render(c.source, c.data), std::string("ERROR: ") + c.want);
  }
}

TEST(TemplateErrors, EveryCutOfALayoutParsesOrFailsCleanly) {
  // A truncated layout must end in a result or an error, never a hang or crash.
  for (const std::string* layout : {&kAppHelp, &kCommandHelp, &kSubcommandHelp}) {
    // Every prefix is tried, from empty to the whole layout. A prefix that parses must also
    // execute with small data lacking most fields, and one that fails must give an error in the
    // parse format.
    for (std::size_t cut = 0; cut <= layout->size(); ++cut) {
      SCOPED_TRACE(layout->substr(0, cut));
      auto parsed = Template::Parse("t", std::string_view(*layout).substr(0, cut));
      if (parsed) {
        EXPECT_TRUE(parsed->Execute(json{{"Name", "n"}, {"VisibleCommands", {{{"Name", "c"}}}}}));
      } else {
        EXPECT_TRUE(parsed.error().message.starts_with("template: t:")) << parsed.error().message;
      }
    }
  }
}

TEST(TemplateErrors, NestingIsBoundedBeforeItExhaustsTheStack) {
  const auto nested = [](std::size_t depth, std::string_view open, std::string_view close) {
    std::string source;
    for (std::size_t i = 0; i < depth; ++i) source += open;
    source += "x";
    for (std::size_t i = 0; i < depth; ++i) source += close;
    return source;
  };
  // A thousand levels still work; what lies beyond is refused, even far
  // beyond, where recursion without a bound would crash.
  auto deepest = Template::Parse("t", nested(1000, "{{if .A}}", "{{end}}"));
  ASSERT_TRUE(deepest) << deepest.error().message;
  EXPECT_EQ(*deepest->Execute(json{{"A", true}}), "x");
  for (const auto& source : {nested(1001, "{{if .A}}", "{{end}}"), nested(50000, "{{range .A}}", "{{end}}"),
                             "{{if .A}}" + nested(50000, "{{else if .A}}", "") + "{{end}}"}) {
    auto parsed = Template::Parse("t", source);
    ASSERT_FALSE(parsed);
    EXPECT_EQ(parsed.error().message, "template: t:1: control structures nested deeper than 1000 levels");
  }
}

// Two executions with different data each see only their own data.
TEST(Template, ParsedOnceRunsManyTimes) {
  auto t = Template::Parse("greeting", "Hello {{.Name}}!");
  ASSERT_TRUE(t);
  EXPECT_EQ(*t->Execute(json{{"Name", "A"}}), "Hello A!");
  EXPECT_EQ(*t->Execute(json{{"Name", "B"}}), "Hello B!");
}

}  // namespace
}  // namespace monitoring::text
