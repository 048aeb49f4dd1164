#include "commands/flags.hpp"

#include "commands/usage.hpp"
#include "i18n/i18n.hpp"
#include "text/unicode_case.hpp"

namespace monitoring::commands {

using sdk::cli::Flag;
using sdk::cli::StringFlag;

namespace {

// An empty value where one is needed would silently mean something else
// (another region, every instance), so it is refused before any request.
Result<std::string> notEmpty(std::string_view value) {
  if (value.empty()) return Fail("a value is needed", ErrorKind::Usage);
  return std::string(value);
}

}  // namespace

const FlagNames& Names() {
  static const FlagNames names{
      AppendShortName("region", "r"),     AppendShortName("g", ""),      AppendShortName("all-resource-groups", "arg"),
      AppendShortName("quiet", ""),       AppendShortName("output", ""), AppendShortName("name", "n"),
      // --yes and -y, as other tools that ask before they change something
      // name the answer given in advance.
      AppendShortName(AppendShortName("force", "yes"), "y"),
      AppendShortName("severity", "s"),   AppendShortName("enabled", "e"),
  };
  return names;
}

sdk::cli::FlagCheck OneOf(std::vector<std::string> choices, std::string hint) {
  return [choices = std::move(choices), hint = std::move(hint)](std::string_view value) -> Result<std::string> {
    std::string lower = text::ToLowerUnicode(value);
    for (const auto& choice : choices)
      if (lower == choice) return lower;
    return Fail(hint, ErrorKind::Usage);
  };
}

Flag Checked(Flag flag, sdk::cli::FlagCheck check) {
  flag.Check = std::move(check);
  return flag;
}

Flag Required(Flag flag) {
  flag.Required = true;
  flag.Check = notEmpty;
  return flag;
}

Flag OutputFlag() {
  return Checked(StringFlag(Names().OutputFlagName, i18n::T("t_flag_output")), OneOf({"json", "wide", "tsv"}, "use json, wide or tsv"));
}

Flag RegionFlag() { return Checked(StringFlag(Names().RegionFlagName, i18n::T("t_flag_region")), notEmpty); }

}  // namespace monitoring::commands
