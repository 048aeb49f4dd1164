/*
 * Parses flags the way Go does: the constructor gives each alternative name its own entry, Parse
 * consumes flags through parseOne until a non-flag word and keeps the rest as plain arguments,
 * Normalize spreads a value typed under one name to the flag's other names, and CheckRequired
 * looks at first names only. Every failure leaves through usageError as ErrorKind::Usage.
 * ReorderArgs rearranges a raw argument list so that flags written after plain words come first
 * and are parsed.
 */
#include "sdk/cli/flag_set.hpp"

#include <any>
#include <array>

#include "text/go_format.hpp"
#include "text/visible.hpp"

namespace monitoring::sdk::cli {
namespace {

// Every usage message quotes what was typed (a flag's name, its value):
// shown visible, so an argument cannot drive the terminal it is echoed to.
std::unexpected<Error> usageError(std::string message, std::any payload = {}) {
  return Fail(text::Visible(std::move(message)), ErrorKind::Usage, std::move(payload));
}

}  // namespace

Result<bool> ParseBool(std::string_view text) {
  static constexpr std::array<std::string_view, 6> truths{"1", "t", "T", "TRUE", "true", "True"};
  static constexpr std::array<std::string_view, 6> falsities{"0", "f", "F", "FALSE", "false", "False"};
  for (auto t : truths)
    if (text == t) return true;
  for (auto f : falsities)
    if (text == f) return false;
  return usageError("parse error");
}

FlagSet::FlagSet(const std::vector<Flag>& flags) {
  for (const auto& flag : flags)
    for (auto& name : flag.Names()) {
      const bool isBool = flag.Kind == FlagKind::Bool;
      // Alternatives share the check but not the value, so until Normalize a flag is set only
      // under the name it was typed with; a name shared by two flags keeps the later flag's entry.
      entries_[name] = Entry{isBool, isBool ? "false" : "", false, flag.Check};
    }
}

Status FlagSet::Parse(const std::vector<std::string>& args) {
  auto it = args.cbegin();
  while (true) {
    auto more = parseOne(it, args.cend());
    if (!more) return Fail(more.error());
    if (!*more) break;
  }
  // Parsing stopped at the first non-flag word or just past "--": ["--region","eu","list","-x"]
  // takes "eu" as region's value and leaves ["list","-x"] as arguments.
  args_.assign(it, args.cend());
  return {};
}

// Parses the flag at `it`, if it is one; answers whether parsing goes on.
Result<bool> FlagSet::parseOne(std::vector<std::string>::const_iterator& it,
                               std::vector<std::string>::const_iterator end) {
  if (it == end) return false;
  const std::string& s = *it;
  if (s.size() < 2 || s[0] != '-') return false;
  std::size_t dashes = 1;
  if (s[1] == '-') {
    dashes = 2;
    if (s.size() == 2) {  // "--" ends the flags and is consumed
      ++it;
      return false;
    }
  }
  std::string name = s.substr(dashes);
  // The name after the dashes may not start with '-' or '=': "---x", "-=x" and "--=x" are refused.
  if (name.empty() || name[0] == '-' || name[0] == '=') return usageError("bad flag syntax: " + s);
  ++it;
  bool hasValue = false;
  std::string value;
  // The search starts at 1 because the name cannot begin with '='; "--region=eu=west" splits at
  // the first '=' into "region" and "eu=west", and "--region=" gives an empty value.
  if (const auto eq = name.find('=', 1); eq != std::string::npos) {
    value = name.substr(eq + 1);
    name.resize(eq);
    hasValue = true;
  }
  const auto entry = entries_.find(name);
  if (entry == entries_.end()) return usageError("flag provided but not defined: -" + name, UndefinedFlag{name});
  if (entry->second.isBool) {
    // A bare switch means true; with '=' the text after it must parse, so "--quiet=" fails as an
    // invalid boolean.
    const auto parsed = ParseBool(hasValue ? value : "true");
    if (!parsed) return usageError("invalid boolean value \"" + value + "\" for -" + name + ": parse error");
    // "--all-regions=false" says the switch is off: exactly as if it had not
    // been given (a later "--all-regions" still turns it on).
    entry->second.value = *parsed ? "true" : "false";
    entry->second.visited = *parsed;
    return true;
  } else if (!hasValue) {
    // The next word is taken whatever it looks like: "--region --quiet" sets region to "--quiet";
    // only the end of the list makes a missing value an error.
    if (it == end) return usageError("flag needs an argument: -" + name);
    value = *it++;
  }
  if (entry->second.check) {
    auto checked = entry->second.check(value);
    if (!checked) {
      const std::string shown = (name.size() == 1 ? "-" : "--") + name;
      return usageError("invalid value " + text::Quote(value) + " for flag " + shown + ": " + checked.error().message);
    }
    value = std::move(*checked);
  }
  entry->second.value = std::move(value);
  entry->second.visited = true;
  return true;
}

Status FlagSet::Normalize(const std::vector<Flag>& flags) {
  for (const auto& flag : flags) {
    const auto names = flag.Names();
    if (names.size() < 2) continue;
    const std::string* given = nullptr;
    for (const auto& name : names) {
      if (!IsSet(name)) continue;
      // Given names ["region","r"] with both typed, region is seen first, so the message reads
      // "...: r region".
      if (given) return usageError("Cannot use two forms of the same flag: " + name + " " + *given);
      given = &name;
    }
    if (!given) continue;
    const std::string value = Value(*given);
    for (const auto& name : names)
      if (!IsSet(name)) {
        auto& entry = entries_.at(name);
        entry.value = value;
        entry.visited = true;
      }
  }
  return {};
}

Status FlagSet::CheckRequired(const std::vector<Flag>& flags) const {
  for (const auto& flag : flags) {
    // Only the first name is looked at, so a flag typed under a short name counts here only after
    // Normalize has marked its first name.
    if (flag.Required && !IsSet(flag.Names().front())) return usageError("required flag not given: " + flag.DisplayName());
  }
  return {};
}

bool FlagSet::IsSet(std::string_view name) const {
  const auto it = entries_.find(name);
  return it != entries_.end() && it->second.visited;
}

std::string FlagSet::Value(std::string_view name) const {
  const auto it = entries_.find(name);
  return it == entries_.end() ? std::string() : it->second.value;
}

// An unknown name gives "", which ParseBool refuses, so the answer is false, as it is for any
// string value that is not a boolean spelling.
bool FlagSet::BoolValue(std::string_view name) const { return ParseBool(Value(name)).value_or(false); }


namespace {

// The name an argument would give as a flag: "--g=x" -> "g"; empty when the
// argument cannot be a flag.
std::string_view flagNameOf(std::string_view arg) {
  if (arg.size() < 2 || arg[0] != '-') return {};
  arg.remove_prefix(arg[1] == '-' ? 2 : 1);
  return arg.substr(0, arg.find('='));
}

const Flag* flagOf(const std::vector<Flag>& flags, std::string_view arg) {
  const auto name = flagNameOf(arg);
  if (name.empty()) return nullptr;
  for (const auto& flag : flags)
    for (const auto& alternative : flag.Names())
      if (alternative == name) return &flag;
  return nullptr;
}

}  // namespace

std::vector<std::string> ReorderArgs(const std::vector<Flag>& flags, const std::vector<std::string>& args) {
  std::vector<std::string> reordered;
  std::vector<std::string> rest;
  for (auto it = args.begin(); it != args.end(); ++it) {
    if (*it == "--") {
      rest.insert(rest.end(), it, args.end());
      break;
    }
    const Flag* flag = flagOf(flags, *it);
    if (!flag) {
      rest.push_back(*it);
      continue;
    }
    reordered.push_back(*it);
    // A value flag written without "=" takes the next argument, whatever it is,
    // exactly as the parser will.
    if (flag->TakesValue() && it->find('=') == std::string::npos && std::next(it) != args.end())
      reordered.push_back(*++it);
  }
  reordered.insert(reordered.end(), rest.begin(), rest.end());
  return reordered;
}

}  // namespace monitoring::sdk::cli
