/*
 * Decompresses embedded gzip catalogues and looks them up by name. Gunzip inflates a buffer in
 * fixed chunks through an InflateStream that owns the zlib state; AssetTable::Load wraps its
 * errors with the asset name, and Find does a linear exact match over the table.
 */
#include "sdk/i18n/embedded_asset.hpp"

#include <algorithm>
#include <array>
#include <atomic>

#include <zlib.h>

#include "text/go_format.hpp"

namespace monitoring::sdk::i18n {
namespace {

// Frees the inflate state on every path out of Gunzip.
class InflateStream {
 public:
  // 16 + MAX_WBITS asks zlib to decode a gzip wrapper with the largest window.
  InflateStream() { ok_ = inflateInit2(&zs_, 16 + MAX_WBITS) == Z_OK; }
  ~InflateStream() {
    if (ok_) inflateEnd(&zs_);
  }
  InflateStream(const InflateStream&) = delete;
  InflateStream& operator=(const InflateStream&) = delete;
  bool ok() const { return ok_; }
  z_stream& z() { return zs_; }

 private:
  z_stream zs_{};
  bool ok_ = false;
};

std::string causeText(int rc, const z_stream& zs) {
  // These codes mean the input ran out before the stream ended, that is, truncated data.
  if (rc == Z_BUF_ERROR || rc == Z_OK) return "unexpected EOF";
  if (zs.msg != nullptr) return std::string("gzip: ") + zs.msg;
  return "gzip: invalid data";
}

}  // namespace

Result<std::string> Gunzip(std::span<const unsigned char> compressed) {
  // Counted before any work, so failing calls are counted too.
  decompressions.fetch_add(1, std::memory_order_relaxed);
  InflateStream stream;
  if (!stream.ok()) return Fail("gzip: cannot initialise inflate", ErrorKind::Decode);
  z_stream& zs = stream.z();
  // zlib's input pointer is not const; inflate only reads through it.
  zs.next_in = const_cast<Bytef*>(compressed.data());
  zs.avail_in = static_cast<uInt>(compressed.size());
  std::string out;
  std::array<char, 16384> chunk;
  int rc = Z_OK;
  do {
    zs.next_out = reinterpret_cast<Bytef*>(chunk.data());
    zs.avail_out = static_cast<uInt>(chunk.size());
    rc = inflate(&zs, Z_NO_FLUSH);
    if (rc != Z_OK && rc != Z_STREAM_END) return Fail(causeText(rc, zs), ErrorKind::Decode);
    out.append(chunk.data(), chunk.size() - zs.avail_out);
    // All input used, room left in the chunk and no stream end means more input was needed, so
    // truncation is reported at once. Bytes after the end of the first gzip member are ignored.
    if (rc == Z_OK && zs.avail_in == 0 && zs.avail_out != 0) return Fail(causeText(Z_BUF_ERROR, zs), ErrorKind::Decode);
  } while (rc != Z_STREAM_END);
  return out;
}

const EmbeddedAsset* AssetTable::Find(std::string_view key) const {
  auto it = std::ranges::find_if(entries_, [&](const EmbeddedAsset& e) { return key == e.name; });
  return it == entries_.end() ? nullptr : &*it;
}

Result<LoadedAsset> AssetTable::Load(const EmbeddedAsset& entry) {
  auto bytes = Gunzip({entry.data, entry.size});
  if (!bytes) {
    return Fail(text::Format("Read %q: %v", entry.name, bytes.error().message), ErrorKind::Decode);
  }
  // Only the name is filled in; the other info fields keep their defaults.
  LoadedAsset loaded{std::move(*bytes), AssetFileInfo{}};
  loaded.info.name = entry.name;
  return loaded;
}

std::vector<std::string> AssetTable::Names() const {
  std::vector<std::string> names;
  names.reserve(entries_.size());
  for (const auto& e : entries_) names.emplace_back(e.name);
  return names;
}

std::string AssetKey(std::string_view name) {
  std::string key(name);
  std::ranges::replace(key, '\\', '/');
  return key;
}

}  // namespace monitoring::sdk::i18n
