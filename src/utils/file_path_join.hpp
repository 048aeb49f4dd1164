#pragma once
// Joining an asset directory with file names, the way the embedded catalogue
// table expects its names: cleaned, with "\" as separator, and never leaving
// the directory.

#include <span>
#include <string>
#include <string_view>
#include <type_traits>

#include "base/error.hpp"

namespace monitoring::utils {

// Joins and cleans (repeated separators, "." and ".." resolved), writes every
// "/" as "\", and fails with "Path = %q, should be relative to %q" when the
// result does not begin with `dirPath`.
Result<std::string> FilePathJoin(std::string_view dirPath, std::span<const std::string_view> elements);

template <class... E>
  requires(std::is_convertible_v<const E&, std::string_view> && ...)
Result<std::string> FilePathJoin(std::string_view dirPath, const E&... elements) {
  const std::string_view list[] = {std::string_view(elements)..., std::string_view()};
  return FilePathJoin(dirPath, std::span<const std::string_view>(list, sizeof...(E)));
}

}  // namespace monitoring::utils
