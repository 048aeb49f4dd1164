#pragma once
// printf-style filling with the Go verbs this program uses: %s, %d, %v, %q,
// %T and %%. A verb without a value is written as Go writes it
// ("%!d(MISSING)"), surplus values as "%!(EXTRA type=value)".

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>

namespace monitoring::text {

// One value to format. goType is what %T prints (for example "string",
// "int", "*errors.errorString"); the constructors fill the usual one.
struct FmtArg {
  std::variant<std::monostate, bool, std::int64_t, std::uint64_t, double, std::string> value;
  std::string goType;

  FmtArg() : goType("<nil>") {}
  FmtArg(const char* s) : value(std::string(s)), goType("string") {}
  FmtArg(std::string s) : value(std::move(s)), goType("string") {}
  FmtArg(std::string_view s) : value(std::string(s)), goType("string") {}
  FmtArg(bool b) : value(b), goType("bool") {}
  FmtArg(double d) : value(d), goType("float64") {}
  template <class I>
    requires(std::is_integral_v<I> && !std::is_same_v<I, bool>)
  FmtArg(I i) {
    if constexpr (std::is_signed_v<I>) {
      value = static_cast<std::int64_t>(i);
      goType = "int";
    } else {
      value = static_cast<std::uint64_t>(i);
      goType = "uint";
    }
  }
  static FmtArg Typed(FmtArg a, std::string type) {
    a.goType = std::move(type);
    return a;
  }
};

std::string Sprintf(std::string_view format, std::span<const FmtArg> args);

template <class... A>
std::string Format(std::string_view format, A&&... args) {
  if constexpr (sizeof...(A) == 0) {
    return Sprintf(format, {});
  } else {
    const FmtArg list[] = {FmtArg(std::forward<A>(args))...};
    return Sprintf(format, list);
  }
}

// Go's %q of a string: double-quoted with Go escapes.
std::string Quote(std::string_view s);

}  // namespace monitoring::text
