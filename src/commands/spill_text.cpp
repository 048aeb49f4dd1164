#include "commands/spill_text.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <new>

#include "base/memory_advice.hpp"

namespace monitoring::commands {
namespace {

// The file's contents bypass the system's cache where it can (O_DIRECT):
// they are written once and read once, so a cache only costs. Through the
// cache, the system takes fresh memory for every byte written, copies it in
// and out and frees it again at the end; on the reference machine, a virtual
// machine that hands freed memory back to its host, that memory is slow to
// touch again: 216 MB of listing took about 0.12 s of system time through
// the cache, 0.02 s past it. Without the cache only whole blocks move, so
// the last part of a block stays in memory until the block is full.
constexpr std::size_t kBlock = os::kUncachedBlock;
// Blocks moved in one call, through memory aligned for them.
constexpr std::size_t kBounceBytes = 16 * kBlock;
// The alignment of memory such writes take (the largest of the usual disks'
// blocks): text that starts on it is written from where it is.
constexpr std::size_t kMemoryAlign = 4096;

// Through the cache, the file is written, read back and the text written
// out 64 KiB at a time (the output is often a file too). The system takes a
// file's memory in blocks as large as each write (up to 2 MiB), and large
// free blocks are the ones a virtual machine hands back to its host and
// pays dearly to touch again: 216 MB written in pieces of 8 MiB took
// 0.45-0.6 s of system time on the reference machine, in pieces of 64 KiB
// 0.05-0.08 s.
constexpr std::size_t kWritePiece = std::size_t{64} << 10;

}  // namespace

void SpillText::FreeBounce::operator()(char* bytes) const { ::operator delete[](bytes, std::align_val_t{kBlock}); }

SpillText::SpillText(std::size_t bound) : bound_(bound) {}

SpillText::~SpillText() = default;

char* SpillText::Bounce() {
  if (!bounce_) bounce_.reset(static_cast<char*>(::operator new[](kBounceBytes, std::align_val_t{kBlock})));
  return bounce_.get();
}

bool SpillText::OpenFile() {
  // The uncached file only for a bound of whole blocks: a smaller one
  // would keep all of the text in memory, waiting for a block to fill.
  if (bound_ >= kBlock) {
    if (auto made = os::CreateNamelessTemporary(os::FileCache::Bypass)) {
      file_ = std::move(*made);
      direct_ = true;
      return true;
    }
  }
  auto made = os::CreateNamelessTemporary();
  if (!made) return false;
  file_ = std::move(*made);
  return true;
}

void SpillText::Reserve(std::size_t most, std::size_t soon) {
  if (tail_.capacity() < pad_ + most) {
    std::string grown;
    grown.reserve(most + kMemoryAlign);
    const std::size_t pad = (kMemoryAlign - reinterpret_cast<std::uintptr_t>(grown.data()) % kMemoryAlign) % kMemoryAlign;
    grown.assign(pad, ' ');
    grown.append(tail_, pad_);
    tail_.swap(grown);
    pad_ = pad;
  }
  PrepareLargeRoom(tail_.data(), tail_.size(), std::min(tail_.size() + soon, tail_.capacity()));
}

bool SpillText::WriteOut(std::size_t size) {
  // After a cut back into the file, its next bytes replace what was cut.
  if (fileAt_ != spilled_ && !file_.Seek(spilled_)) return false;
  fileAt_ = spilled_;
  const char* text = tail_.data() + pad_;
  // Text that moved since it was aligned (it outgrew its room) goes through aligned memory.
  const bool aligned = reinterpret_cast<std::uintptr_t>(text) % kMemoryAlign == 0;
  const std::size_t piece = direct_ ? kBounceBytes : kWritePiece;
  for (std::size_t at = 0; at < size; at += piece) {
    std::string_view bytes(text + at, std::min(piece, size - at));
    if (direct_ && !aligned) {
      // Whole blocks, from aligned memory.
      std::memcpy(Bounce(), bytes.data(), bytes.size());
      bytes = std::string_view(Bounce(), bytes.size());
    }
    if (!file_.WriteAll(bytes)) return false;
    fileAt_ += bytes.size();
  }
  return true;
}

void SpillText::Relieve() {
  if (Held() <= bound_ || fileFailed_) return;
  if (!file_.IsOpen() && !OpenFile()) {
    // Without a file the text stays in memory, as it would without a bound.
    fileFailed_ = true;
    return;
  }
  const std::size_t size = direct_ ? Held() / kBlock * kBlock : Held();
  // After a failed write (which the file may hold in part: only the bytes
  // before it are ever read back), the text stays in memory.
  if (!WriteOut(size)) {
    fileFailed_ = true;
    return;
  }
  spilled_ += size;
  // The memory is kept for the text still to come.
  tail_.erase(pad_, size);
}

void SpillText::Truncate(std::size_t size) {
  if (size >= Size()) return;
  if (size >= spilled_) {
    tail_.resize(pad_ + size - spilled_);
    return;
  }
  tail_.resize(pad_);
  if (!direct_) {
    spilled_ = size;
    return;
  }
  // The whole blocks before the cut stay in the file; the rest of the block
  // it falls into comes back to memory.
  const std::size_t kept = size / kBlock * kBlock;
  if (size > kept) {
    auto rewound = file_.Seek(kept);
    auto got = rewound ? file_.Read(Bounce(), kBlock) : os::Outcome<std::size_t>(std::unexpected(rewound.error()));
    fileAt_ = got ? kept + *got : ~std::size_t{0};
    if (!got || *got < size - kept) {
      readError_ = got ? EIO : got.error();
      return;
    }
    tail_.append(Bounce(), size - kept);
  }
  spilled_ = kept;
}

Status SpillText::WriteTo(std::ostream& out) {
  auto readFailed = [](int error) {
    return Fail(std::string("could not read the listing back: ") + std::strerror(error));
  };
  if (readError_ != 0) return readFailed(readError_);
  if (spilled_ > 0) {
    if (auto rewound = file_.Seek(0); !rewound) return readFailed(rewound.error());
    fileAt_ = 0;
    // Read in whole blocks; through the cache, a piece at a time.
    const std::size_t chunk = direct_ ? kBounceBytes : kWritePiece;
    std::size_t left = spilled_;
    while (left > 0) {
      auto got = file_.Read(Bounce(), std::min(left, chunk));
      if (!got) return readFailed(got.error());
      if (*got == 0) return readFailed(EIO);
      fileAt_ += *got;
      for (std::size_t at = 0; at < *got; at += kWritePiece) {
        out.write(Bounce() + at, static_cast<std::streamsize>(std::min(kWritePiece, *got - at)));
      }
      left -= *got;
    }
  }
  for (std::size_t at = pad_; at < tail_.size(); at += kWritePiece) {
    out.write(tail_.data() + at, static_cast<std::streamsize>(std::min(kWritePiece, tail_.size() - at)));
  }
  return {};
}

}  // namespace monitoring::commands
