/*
 * Joins a directory with path elements, cleans the result and checks that it stays under that
 * directory. The join skips empty parts. The clean then resolves ".", ".." and repeated "/", and
 * every "/" becomes "\" before the prefix check. For example, "assets" with "x/../y" gives
 * "assets\y", while "assets" with "../../etc" cleans to "..\etc" and fails as a validation error.
 */
#include "utils/file_path_join.hpp"

#include <algorithm>
#include <vector>

#include "text/go_format.hpp"

namespace monitoring::utils {
namespace {

// Lexical clean of a "/"-separated path: no filesystem access.
std::string cleanPath(std::string_view path) {
  if (path.empty()) return ".";
  const bool rooted = path.front() == '/';
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  // The loop runs while start <= size, so the part after the last "/" is read too. A trailing "/"
  // only yields an empty part, which is skipped.
  while (start <= path.size()) {
    auto end = path.find('/', start);
    if (end == std::string_view::npos) end = path.size();
    auto part = path.substr(start, end - start);
    start = end + 1;
    if (part.empty() || part == ".") continue;
    if (part != "..") {
      parts.push_back(part);
    } else if (!parts.empty() && parts.back() != "..") {
      parts.pop_back();
    } else if (!rooted) {
      parts.push_back(part);
    }
  }
  std::string out = rooted ? "/" : "";
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) out += '/';
    out += parts[i];
  }
  return out.empty() ? "." : out;
}

std::string joinNonEmpty(std::string_view dirPath, std::span<const std::string_view> elements) {
  std::string joined;
  auto add = [&](std::string_view part) {
    if (part.empty()) return;
    if (!joined.empty()) joined += '/';
    joined += part;
  };
  add(dirPath);
  for (auto e : elements) add(e);
  return joined;
}

}  // namespace

Result<std::string> FilePathJoin(std::string_view dirPath, std::span<const std::string_view> elements) {
  auto joined = joinNonEmpty(dirPath, elements);
  // When every part is empty the result stays "" rather than ".". The prefix check then passes
  // only because dirPath is empty too.
  std::string result = joined.empty() ? std::string() : cleanPath(joined);
  std::ranges::replace(result, '/', '\\');
  if (result.starts_with(dirPath)) return result;
  return Fail(text::Format("Path = %q, should be relative to %q", result, dirPath), ErrorKind::Validation);
}

}  // namespace monitoring::utils
