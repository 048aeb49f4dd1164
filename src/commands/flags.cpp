#include "commands/flags.hpp"

#include "i18n/i18n.hpp"
#include "text/ascii.hpp"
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

// A count of rows: a positive whole number (no sign, no blanks), at most
// what a size can hold.
Result<std::string> positiveCount(std::string_view value) {
  const bool digits = !value.empty() && value.size() <= 18 &&
                      value.find_first_not_of("0123456789") == std::string_view::npos;
  if (!digits || value.find_first_not_of('0') == std::string_view::npos) {
    return Fail("use a positive whole number", ErrorKind::Usage);
  }
  return std::string(value.substr(value.find_first_not_of('0')));
}

}  // namespace

std::string HelpText(const char* id) { return i18n::T(id); }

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
  return Checked(StringFlag("output,o", i18n::T("t_flag_output")), OneOf({"json", "wide", "tsv"}, "use json, wide or tsv"));
}

// Region names are lower-case ("eu-de"): "EU-DE" means the same region, and
// the platform, which compares names exactly, is asked for it in lower case
// instead of answering an empty success.
Flag RegionFlag() {
  return Checked(StringFlag("region,r", i18n::T("t_flag_region")), [](std::string_view value) -> Result<std::string> {
    if (value.empty()) return notEmpty(value);
    return text::ToLowerAscii(value);
  });
}

Flag LimitFlag() { return Checked(StringFlag("limit", i18n::T("t_flag_limit")), positiveCount); }

Flag QuietFlag() { return sdk::cli::BoolFlag("quiet", i18n::T("t_flag_quiet")); }

Status CheckExclusive(const Flag& first, bool firstGiven, const Flag& second, bool secondGiven) {
  if (!firstGiven || !secondGiven) return {};
  return Fail(i18n::T("t_flags_exclusive", {{"First", first.DisplayName()}, {"Second", second.DisplayName()}}),
              ErrorKind::Usage);
}

std::string UsageFragment(const Flag& flag, std::string_view value) {
  std::string fragment = "--" + flag.Names().front();
  if (!value.empty()) {
    fragment += ' ';
    fragment += value;
  }
  return flag.Required ? " " + fragment : " [" + fragment + "]";
}

void ReadFlagValue(const sdk::cli::Context& ctx, std::string_view name, bool& to) { to = ctx.Bool(name); }

void ReadFlagValue(const sdk::cli::Context& ctx, std::string_view name, std::string& to) { to = ctx.String(name); }

void ReadFlagValue(const sdk::cli::Context& ctx, std::string_view name, std::optional<std::string>& to) {
  if (ctx.IsSet(name)) to = ctx.String(name);
}

void ReadFlagValue(const sdk::cli::Context& ctx, std::string_view name, std::optional<std::size_t>& to) {
  // Checked when parsed: a positive whole number that fits.
  if (ctx.IsSet(name)) to = static_cast<std::size_t>(std::stoull(ctx.String(name)));
}

}  // namespace monitoring::commands
