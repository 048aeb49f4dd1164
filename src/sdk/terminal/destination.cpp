/*
 * Turns a typed answer into a value stored through a Destination, a variant of pointers dispatched
 * with std::visit, and describes the referenced value for prompts and error texts. A pointer to
 * std::any is handled by visitHeld, which tries each supported scalar and string type in turn.
 * checkDestination refuses a null pointer or an any holding anything else, and kindOf expects that
 * check to have passed. resolveValue parses through storeAnswer, which picks a yes/no, string,
 * floating-point or integer parser at compile time, while plainText and typeName render the value
 * and its Go-style type name.
 */
#include "sdk/terminal/destination.hpp"

#include <cxxabi.h>

#include <charconv>
#include <cstdlib>
#include <limits>
#include <memory>
#include <type_traits>
#include <typeinfo>

#include "text/ascii.hpp"
#include "text/go_format.hpp"

namespace monitoring::sdk::terminal {
namespace {

// Any type not listed, std::any included, falls through to the last branch, so typeName shows a
// std::any destination as "*interface {}".
template <class T>
constexpr const char* goName() {
  if constexpr (std::is_same_v<T, bool>) return "bool";
  else if constexpr (std::is_same_v<T, std::int8_t>) return "int8";
  else if constexpr (std::is_same_v<T, std::int16_t>) return "int16";
  else if constexpr (std::is_same_v<T, std::int32_t>) return "int32";
  else if constexpr (std::is_same_v<T, std::int64_t>) return "int64";
  else if constexpr (std::is_same_v<T, std::uint8_t>) return "uint8";
  else if constexpr (std::is_same_v<T, std::uint16_t>) return "uint16";
  else if constexpr (std::is_same_v<T, std::uint32_t>) return "uint32";
  else if constexpr (std::is_same_v<T, std::uint64_t>) return "uint64";
  else if constexpr (std::is_same_v<T, float>) return "float32";
  else if constexpr (std::is_same_v<T, double>) return "float64";
  else if constexpr (std::is_same_v<T, std::string>) return "string";
  else return "interface {}";
}

// Calls f with a reference to the value that the std::any holds when it is
// one of the supported kinds; returns false otherwise.
template <class F>
bool visitHeld(std::any& holder, F&& f) {
  // The lambda takes its type as a template parameter, hence the explicit template operator()
  // calls below; any_cast on a pointer yields null instead of throwing when the held type differs.
  auto tryType = [&]<class T>() {
    if (T* p = std::any_cast<T>(&holder)) {
      f(*p);
      return true;
    }
    return false;
  };
  // The || chain stops at the first matching type, so f runs at most once; an empty any or one
  // holding another type matches none and yields false.
  return tryType.template operator()<bool>() || tryType.template operator()<std::int8_t>() ||
         tryType.template operator()<std::int16_t>() || tryType.template operator()<std::int32_t>() ||
         tryType.template operator()<std::int64_t>() || tryType.template operator()<std::uint8_t>() ||
         tryType.template operator()<std::uint16_t>() || tryType.template operator()<std::uint32_t>() ||
         tryType.template operator()<std::uint64_t>() || tryType.template operator()<float>() ||
         tryType.template operator()<double>() || tryType.template operator()<std::string>();
}

// __cxa_demangle allocates its result with malloc, hence free as deleter; on a non-zero status or
// a null result the mangled name is returned as it is.
std::string demangled(const std::type_info& type) {
  int status = 0;
  std::unique_ptr<char, decltype(&std::free)> name(
      abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), &std::free);
  return status == 0 && name ? std::string(name.get()) : std::string(type.name());
}

std::string heldTypeName(const std::any& holder) {
  if (!holder.has_value()) return "<nil>";
  return demangled(holder.type());
}

template <class T>
std::string plainTextOf(const T& value) {
  if constexpr (std::is_same_v<T, bool>) {
    return value ? "true" : "false";
  } else if constexpr (std::is_same_v<T, std::string>) {
    return value;
  } else if constexpr (std::is_same_v<T, float>) {
    // The shortest text of the single-precision value, shown as Go shows it.
    char buffer[32];
    // to_chars without a format writes the shortest text that reads back as the same float, e.g.
    // "0.1" for 0.1f; read as a double that is 0.1, not the widened 0.10000000149011612, so %v
    // prints the short form.
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    double widened = 0;
    std::from_chars(buffer, end, widened);
    return text::Format("%v", widened);
  } else if constexpr (std::is_floating_point_v<T>) {
    return text::Format("%v", value);
  } else {
    return std::to_string(value);
  }
}

template <class T>
Status parseInteger(std::string_view answer, T& target) {
  std::string_view digits = answer;
  bool plus = false;
  if constexpr (std::is_signed_v<T>) {
    // Only signed targets accept a leading plus; for unsigned ones from_chars refuses both signs
    // itself.
    plus = !digits.empty() && digits.front() == '+';
    if (plus) digits.remove_prefix(1);
  }
  // Refuses an empty answer, and "+-5", whose minus from_chars would otherwise accept once the
  // plus is gone.
  if (digits.empty() || (plus && digits.front() == '-')) return Fail(ErrInputNotNumber());
  using Wide = std::conditional_t<std::is_signed_v<T>, std::int64_t, std::uint64_t>;
  // Parsed at 64 bits first so a value too wide for T can be told apart; a value beyond 64 bits
  // fails in from_chars and is reported as not a number.
  Wide wide = 0;
  auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), wide, 10);
  // Any leftover character, as in "12a" or " 12" (from_chars skips no space), makes the whole
  // answer invalid.
  if (ec != std::errc() || end != digits.data() + digits.size()) return Fail(ErrInputNotNumber());
  // A number that is valid but does not fit a narrower variable is refused
  // rather than silently wrapped.
  if (wide < static_cast<Wide>(std::numeric_limits<T>::min()) ||
      wide > static_cast<Wide>(std::numeric_limits<T>::max())) {
    // E.g. "300" for an int8_t: read as 300 in int64_t, above 127, so refused and target is left
    // unchanged.
    return Fail(ErrInputOutOfRange());
  }
  target = static_cast<T>(wide);
  return {};
}

template <class T>
Status parseFloat(std::string_view answer, T& target) {
  std::string_view digits = answer;
  // from_chars accepts no plus, so one is dropped unless another sign follows: "+1.5" reads 1.5,
  // while "+-1", "++1" and a lone "+" fail.
  if (digits.size() > 1 && digits.front() == '+' && digits[1] != '-' && digits[1] != '+') {
    digits.remove_prefix(1);
  }
  double value = 0;
  // Always parsed as double, then converted to T; the general format also takes exponents and
  // "inf" or "nan".
  auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (digits.empty() || ec != std::errc() || end != digits.data() + digits.size()) {
    return Fail(ErrInputNotFloatNumber());
  }
  target = static_cast<T>(value);
  return {};
}

template <class T>
Status storeAnswer(std::string_view answer, T& target) {
  if constexpr (std::is_same_v<T, bool>) {
    // Matched without regard to ASCII case, so "Y" and "YES" count; anything else, the empty
    // answer included, is refused.
    const std::string lower = text::ToLowerAscii(answer);
    if (lower == "y" || lower == "yes") {
      target = true;
    } else if (lower == "n" || lower == "no") {
      target = false;
    } else {
      return Fail(ErrInputNotBool());
    }
    return {};
  } else if constexpr (std::is_same_v<T, std::string>) {
    target = std::string(answer);
    return {};
  } else if constexpr (std::is_floating_point_v<T>) {
    return parseFloat(answer, target);
  } else {
    return parseInteger(answer, target);
  }
}

template <class T>
detail::DestinationKind kindOfValue(const T&) {
  // Floating-point and integer types alike are Number; only bool and std::string have kinds of
  // their own.
  if constexpr (std::is_same_v<T, bool>) return detail::DestinationKind::Bool;
  else if constexpr (std::is_same_v<T, std::string>) return detail::DestinationKind::Text;
  else return detail::DestinationKind::Number;
}

}  // namespace

Status checkDestination(const Destination& destination) {
  return std::visit(
      [](auto* pointer) -> Status {
        using T = std::remove_pointer_t<decltype(pointer)>;
        if (pointer == nullptr) return Fail("invalid destination: nil");
        if constexpr (std::is_same_v<T, std::any>) {
          // The no-op visitor only tests whether the held type is supported; typed pointers need
          // no check beyond null.
          if (!visitHeld(*pointer, [](auto&) {})) {
            return Fail("invalid destination: pointer to an interface of an unknown type " +
                        heldTypeName(*pointer));
          }
        }
        return {};
      },
      destination);
}

Status resolveValue(std::string_view answer, const Destination& destination) {
  return std::visit(
      [answer](auto* pointer) -> Status {
        using T = std::remove_pointer_t<decltype(pointer)>;
        if constexpr (std::is_same_v<T, std::any>) {
          // Kept only when visitHeld finds no supported type and storeAnswer never runs; otherwise
          // replaced by storeAnswer's outcome, written into the held value so its type never
          // changes.
          Status status = Fail("invalid destination: pointer to an interface of an unknown type " +
                               heldTypeName(*pointer));
          visitHeld(*pointer, [&](auto& held) { status = storeAnswer(answer, held); });
          return status;
        } else {
          return storeAnswer(answer, *pointer);
        }
      },
      destination);
}

namespace detail {

DestinationKind kindOf(const Destination& destination) {
  return std::visit(
      [](auto* pointer) {
        using T = std::remove_pointer_t<decltype(pointer)>;
        if constexpr (std::is_same_v<T, std::any>) {
          // Text is only the fallback for an any of no supported type, which a checked destination
          // never holds.
          DestinationKind kind = DestinationKind::Text;
          visitHeld(*pointer, [&](auto& held) { kind = kindOfValue(held); });
          return kind;
        } else {
          return kindOfValue(*pointer);
        }
      },
      destination);
}

std::string plainText(const Destination& destination) {
  return std::visit(
      [](auto* pointer) {
        using T = std::remove_pointer_t<decltype(pointer)>;
        if constexpr (std::is_same_v<T, std::any>) {
          // Stays empty when the held type is unsupported.
          std::string text;
          visitHeld(*pointer, [&](auto& held) { text = plainTextOf(held); });
          return text;
        } else {
          return plainTextOf(*pointer);
        }
      },
      destination);
}

std::string typeName(const Destination& destination) {
  return std::visit(
      [](auto* pointer) {
        using T = std::remove_pointer_t<decltype(pointer)>;
        // Named from the pointer's own type, not the held value: every std::any destination gives
        // "*interface {}".
        return std::string("*") + goName<T>();
      },
      destination);
}

}  // namespace detail
}  // namespace monitoring::sdk::terminal
