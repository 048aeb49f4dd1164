#pragma once
// The bodies of the hostile faults: a compression bomb, bytes that are not
// UTF-8, and search pages that never end.
#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

namespace monitoring::sandbox {

// A gzip member whose data inflate to `inflatedSize` bytes of "0": about one
// byte on the wire per thousand inflated. The deflate blocks are made once
// and repeated, so even gigabytes cost only the few megabytes of the answer.
std::string GzipBomb(std::int64_t inflatedSize);

// `text` with every "\xNN" (two hex digits) replaced by the raw byte NN, so a
// fault body written in JSON can carry bytes that are not UTF-8.
std::string RawBytes(const std::string& text);

// A search page that is always full (`items` items and the same limit) and
// always names a cursor it never named before.
nlohmann::json EndlessPage(std::int64_t items);

}  // namespace monitoring::sandbox
