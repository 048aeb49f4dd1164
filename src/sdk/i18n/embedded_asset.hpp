#pragma once
// Catalogues compiled into the program: each one is stored gzip-compressed in
// a table generated at build time, and decompressed anew on every request so
// that nothing but the catalogue a command needs is ever inflated.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.hpp"

namespace monitoring::sdk::i18n {

// One generated table entry (see tools/embed_catalogues.cpp).
struct EmbeddedAsset {
  const char* name;
  const unsigned char* data;
  std::size_t size;
};

// What a loader reports beside the bytes; only the bytes are used.
struct AssetFileInfo {
  std::string name;
  std::int64_t size = 0;
  std::uint32_t mode = 0;
  std::int64_t modTimeUnix = 0;
  bool isDir = false;
};

struct LoadedAsset {
  std::string bytes;
  AssetFileInfo info;
};

// Inflates a complete gzip member; the error text names the cause.
Result<std::string> Gunzip(std::span<const unsigned char> compressed);

// How many catalogues have been inflated in this process: counted by Gunzip,
// read by the start-up cost checks.
inline std::atomic<std::size_t> decompressions{0};
inline std::size_t DecompressionCount() { return decompressions.load(std::memory_order_relaxed); }

class AssetTable {
 public:
  explicit AssetTable(std::span<const EmbeddedAsset> entries) : entries_(entries) {}

  // Exact, case-sensitive lookup of a "/"-separated key.
  const EmbeddedAsset* Find(std::string_view key) const;

  // The entry's loader: decompresses on every call. A damaged entry gives
  // "Read %q: %v" with the asset name and the cause.
  static Result<LoadedAsset> Load(const EmbeddedAsset& entry);

  std::vector<std::string> Names() const;

 private:
  std::span<const EmbeddedAsset> entries_;
};

// Backslash-separated names (as the path join produces them) become keys.
std::string AssetKey(std::string_view name);

}  // namespace monitoring::sdk::i18n
