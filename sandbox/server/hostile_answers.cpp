/*
 * Builds the hostile fault bodies. GzipBomb deflates 1 MiB of "0" once, repeats those blocks for
 * each whole chunk and adds a gzip header and a trailer whose CRC is combined chunk by chunk.
 * RawBytes turns \xNN escapes into bytes, and EndlessPage numbers its pages from one process-wide
 * counter.
 */
#include "hostile_answers.hpp"

#include <zlib.h>

#include <atomic>
#include <cstring>

namespace monitoring::sandbox {
namespace {

constexpr std::size_t kChunk = 1 << 20;

// Raw deflate of one chunk of "0", ended by a full flush: the compressor
// forgets everything, so the same bytes stand for every further chunk.
std::string deflateChunk(z_stream& z, const std::string& plain, int flush) {
  std::string out(deflateBound(&z, plain.size()) + 64, '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(plain.data()));
  z.avail_in = static_cast<uInt>(plain.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  const uLong before = z.total_out;
  deflate(&z, flush);
  // Cut to the growth of total_out, the bytes this call wrote.
  out.resize(z.total_out - before);
  return out;
}

void appendLittleEndian32(std::string& out, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

}  // namespace

std::string GzipBomb(std::int64_t inflatedSize) {
  const std::string plain(kChunk, '0');
  z_stream z{};
  // Window bits of -15 give raw deflate with no zlib wrapper, because the gzip header and trailer
  // are written by hand below.
  deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY);
  const std::string first = deflateChunk(z, plain, Z_FULL_FLUSH);
  const std::string repeat = deflateChunk(z, plain, Z_FULL_FLUSH);
  const std::uint64_t total = static_cast<std::uint64_t>(inflatedSize);
  // E.g. 3 GiB is 3072 whole chunks and an empty rest. Z_FINISH on the rest still writes the final
  // block.
  const std::uint64_t chunks = total / kChunk;
  const std::string rest(total % kChunk, '0');
  const std::string tail = deflateChunk(z, rest, Z_FINISH);
  deflateEnd(&z);

  std::string out("\x1f\x8b\x08\x00\x00\x00\x00\x00\x02\xff", 10);  // gzip header, no name, no time
  out.reserve(10 + first.size() + repeat.size() * chunks + tail.size() + 8);
  uLong crc = crc32(0L, Z_NULL, 0);
  const uLong chunkCrc = crc32(0L, reinterpret_cast<const Bytef*>(plain.data()), static_cast<uInt>(kChunk));
  for (std::uint64_t i = 0; i < chunks; ++i) {
    out += i == 0 ? first : repeat;
    // crc32_combine extends the CRC by one more chunk from that chunk's own CRC and length,
    // without hashing the bytes again.
    crc = crc32_combine(crc, chunkCrc, static_cast<z_off_t>(kChunk));
  }
  out += tail;
  crc = crc32(crc, reinterpret_cast<const Bytef*>(rest.data()), static_cast<uInt>(rest.size()));
  appendLittleEndian32(out, static_cast<std::uint32_t>(crc));
  // The trailer holds the length modulo 2^32: 5 GiB gives 1 GiB.
  appendLittleEndian32(out, static_cast<std::uint32_t>(total & 0xFFFFFFFFu));
  return out;
}

std::string RawBytes(const std::string& text) {
  auto hex = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Both hex digits must be present; "\xzz", or a text ending in "\x4", stays as written.
    if (text[i] == '\\' && i + 3 < text.size() && text[i + 1] == 'x' && hex(text[i + 2]) >= 0 &&
        hex(text[i + 3]) >= 0) {
      out += static_cast<char>(hex(text[i + 2]) * 16 + hex(text[i + 3]));
      i += 3;
    } else {
      out += text[i];
    }
  }
  return out;
}

nlohmann::json EndlessPage(std::int64_t items) {
  // One counter serves the whole process. With items 2, the third call names endless-3-0,
  // endless-3-1 and the cursor endless-cursor-3.
  static std::atomic<std::int64_t> pages{0};
  const std::int64_t page = ++pages;
  nlohmann::json list = nlohmann::json::array();
  for (std::int64_t i = 0; i < items; ++i) {
    const std::string name = "endless-" + std::to_string(page) + "-" + std::to_string(i);
    list.push_back({{"crn", "crn:v1:corvan:public:ostrex-monitor:us-south:a/endless:" + name + "::"},
                    {"name", name},
                    {"region", "us-south"},
                    {"service_name", "ostrex-monitor"},
                    {"doc", {{"name", name}, {"state", "active"}}}});
  }
  return {{"items", std::move(list)}, {"limit", items}, {"search_cursor", "endless-cursor-" + std::to_string(page)}};
}

}  // namespace monitoring::sandbox
