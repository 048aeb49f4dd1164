#include "text/go_format.hpp"

#include <cstdio>

#include "text/float_digits.hpp"
#include "text/go_quote.hpp"
#include "text/utf8_decode.hpp"

namespace monitoring::text {
namespace {

struct Spec {
  bool minus = false;  // pad on the right
  bool zero = false;   // pad numbers with leading zeros
  int width = -1;
  int precision = -1;
  std::string_view verb;  // one rune
};

std::size_t RuneCount(std::string_view s) {
  std::size_t n = 0;
  for (std::size_t i = 0; i < s.size(); i += DecodeRune(s.substr(i)).size) ++n;
  return n;
}

std::string TruncateRunes(std::string_view s, int runes) {
  std::size_t i = 0;
  for (int n = 0; n < runes && i < s.size(); ++n) i += DecodeRune(s.substr(i)).size;
  return std::string(s.substr(0, i));
}

std::string Pad(std::string text, const Spec& spec, bool numeric) {
  const std::size_t count = RuneCount(text);
  if (spec.width < 0 || count >= static_cast<std::size_t>(spec.width)) return text;
  const std::size_t fill = static_cast<std::size_t>(spec.width) - count;
  if (spec.minus) return text + std::string(fill, ' ');
  if (spec.zero && numeric) {
    const std::size_t sign = !text.empty() && (text[0] == '-' || text[0] == '+') ? 1 : 0;
    return text.insert(sign, fill, '0');
  }
  return std::string(fill, ' ') + text;
}

// The %v text of a value; also used inside the bad-verb and EXTRA forms.
std::string Plain(const FmtArg& arg) {
  struct Visitor {
    std::string operator()(std::monostate) const { return "<nil>"; }
    std::string operator()(bool b) const { return b ? "true" : "false"; }
    std::string operator()(std::int64_t i) const { return std::to_string(i); }
    std::string operator()(std::uint64_t u) const { return std::to_string(u); }
    std::string operator()(double d) const { return FormatGoFloat(d); }
    std::string operator()(const std::string& s) const { return s; }
  };
  return std::visit(Visitor{}, arg.value);
}

std::string BadVerb(const FmtArg& arg, std::string_view verb) {
  std::string out = "%!";
  out += verb;
  if (std::holds_alternative<std::monostate>(arg.value)) return out + "(<nil>)";
  return out + "(" + arg.goType + "=" + Plain(arg) + ")";
}

std::string FormatFloat(double d, const Spec& spec) {
  if (spec.verb == "v" || spec.verb == "g") return FormatGoFloat(d);
  const int precision = spec.precision < 0 ? 6 : spec.precision;
  char buf[512];
  const char* pattern = spec.verb == "f" ? "%.*f" : "%.*e";
  const int n = std::snprintf(buf, sizeof buf, pattern, precision < 100 ? precision : 100, d);
  return n < 0 ? std::string() : std::string(buf, n < static_cast<int>(sizeof buf) ? n : sizeof buf - 1);
}

// Formats one value, or returns the bad-verb text when the verb does not fit it.
std::string FormatValue(const FmtArg& arg, const Spec& spec) {
  const std::string_view verb = spec.verb;
  if (verb == "T") return Pad(arg.goType, spec, false);
  if (verb == "v" && std::holds_alternative<std::monostate>(arg.value)) return Pad("<nil>", spec, false);
  if (const auto* s = std::get_if<std::string>(&arg.value)) {
    if (verb == "s" || verb == "v") return Pad(spec.precision >= 0 ? TruncateRunes(*s, spec.precision) : *s, spec, false);
    if (verb == "q") return Pad(Quote(*s), spec, false);
  } else if (const auto* b = std::get_if<bool>(&arg.value)) {
    if (verb == "v" || verb == "t") return Pad(*b ? "true" : "false", spec, false);
  } else if (const auto* i = std::get_if<std::int64_t>(&arg.value)) {
    if (verb == "v" || verb == "d") return Pad(std::to_string(*i), spec, true);
    if (verb == "q") return Pad(QuoteRune(*i < 0 || *i > 0x10FFFF ? 0xFFFD : static_cast<char32_t>(*i)), spec, false);
  } else if (const auto* u = std::get_if<std::uint64_t>(&arg.value)) {
    if (verb == "v" || verb == "d") return Pad(std::to_string(*u), spec, true);
    if (verb == "q") return Pad(QuoteRune(*u > 0x10FFFF ? 0xFFFD : static_cast<char32_t>(*u)), spec, false);
  } else if (const auto* d = std::get_if<double>(&arg.value)) {
    if (verb == "v" || verb == "g" || verb == "f" || verb == "e") return Pad(FormatFloat(*d, spec), spec, true);
  }
  return BadVerb(arg, verb);
}

// A width or precision. A number that grows past a million is garbage, as Go
// sees it: the rest of the format goes with it and "%!(NOVERB)" ends the
// text. Stopping at the bound instead would leave the number's tail digits to
// be read as a verb and the next verbs padded millions of blanks wide.
int ReadNumber(std::string_view format, std::size_t& i) {
  int n = 0;
  for (; i < format.size() && format[i] >= '0' && format[i] <= '9'; ++i) {
    if (n > 1000000) {
      i = format.size();
      return 0;
    }
    n = n * 10 + (format[i] - '0');
  }
  return n;
}

// Reads flags, width, precision and the verb after a '%'. False at the end
// of the format (a lone trailing '%').
bool ReadSpec(std::string_view format, std::size_t& i, Spec& spec) {
  for (; i < format.size(); ++i) {
    const char c = format[i];
    if (c == '-') spec.minus = true;
    else if (c == '0') spec.zero = true;
    else if (c != '+' && c != '#' && c != ' ') break;
  }
  if (i < format.size() && format[i] >= '0' && format[i] <= '9') spec.width = ReadNumber(format, i);
  if (i < format.size() && format[i] == '.') {
    ++i;
    spec.precision = ReadNumber(format, i);
  }
  if (i >= format.size()) return false;
  const std::size_t size = DecodeRune(format.substr(i)).size;
  spec.verb = format.substr(i, size);
  i += size;
  return true;
}

void AppendExtra(std::string& out, std::span<const FmtArg> extra) {
  out += "%!(EXTRA ";
  for (std::size_t k = 0; k < extra.size(); ++k) {
    if (k > 0) out += ", ";
    if (std::holds_alternative<std::monostate>(extra[k].value)) out += "<nil>";
    else out += extra[k].goType + "=" + Plain(extra[k]);
  }
  out += ')';
}

}  // namespace

std::string Sprintf(std::string_view format, std::span<const FmtArg> args) {
  std::string out;
  out.reserve(format.size());
  std::size_t next = 0;
  std::size_t i = 0;
  while (i < format.size()) {
    const std::size_t percent = format.find('%', i);
    out.append(format.substr(i, percent == std::string_view::npos ? std::string_view::npos : percent - i));
    if (percent == std::string_view::npos) break;
    i = percent + 1;
    Spec spec;
    if (!ReadSpec(format, i, spec)) {
      out += "%!(NOVERB)";
      break;
    }
    if (spec.verb == "%") out += '%';
    else if (next >= args.size()) out.append("%!").append(spec.verb).append("(MISSING)");
    else out += FormatValue(args[next++], spec);
  }
  if (next < args.size()) AppendExtra(out, args.subspan(next));
  return out;
}

}  // namespace monitoring::text
