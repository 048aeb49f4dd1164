// printf-style filling with an arbitrary format and values of every kind the
// program passes (texts, signed and unsigned integers, doubles, booleans, a
// typed error, nothing): never throws, and valid UTF-8 in gives valid UTF-8
// out.

#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include "support/fuzz_support.hpp"
#include "text/go_format.hpp"

using monitoring::text::FmtArg;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto input = monitoring::fuzz::AsText(data, size);
  // The format, then after a NUL byte the text value (the tail of the input),
  // so that %s and %q see arbitrary bytes as well.
  const auto cut = input.find('\0');
  const auto format = input.substr(0, cut);
  const auto text = cut == std::string_view::npos ? std::string_view("text") : input.substr(cut + 1);

  double number = 0;
  if (text.size() >= sizeof number) std::memcpy(&number, text.data(), sizeof number);
  const std::vector<FmtArg> values = {
      FmtArg(text),
      FmtArg(std::int64_t{-42}),
      FmtArg(std::numeric_limits<std::uint64_t>::max()),
      FmtArg(number),
      FmtArg(true),
      FmtArg::Typed(FmtArg("refused"), "*errors.errorString"),
      FmtArg(),
      FmtArg(std::numeric_limits<double>::quiet_NaN()),
      FmtArg(std::numeric_limits<std::int64_t>::min()),
  };
  for (std::size_t count = 0; count <= values.size(); count += 3) {
    std::string out;
    monitoring::fuzz::NoThrow("Sprintf", [&] {
      out = monitoring::text::Sprintf(format, std::span<const FmtArg>(values.data(), count));
    });
    if (monitoring::fuzz::IsValidUTF8(input)) {
      monitoring::fuzz::Check(monitoring::fuzz::IsValidUTF8(out), "valid UTF-8 in gives valid UTF-8 out", out);
    }
  }
  std::string quoted;
  monitoring::fuzz::NoThrow("Quote", [&] { quoted = monitoring::text::Quote(text); });
  monitoring::fuzz::Check(monitoring::fuzz::IsValidUTF8(quoted), "%q of any text is valid UTF-8", quoted);
  return 0;
}
